#include "engine/midi/MidiList.h"
#include "engine/midi/MidiProgramManager.h"
#include "engine/midi/PatternGenerator.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/TrackOutput.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/MidiOutputDevice.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    /** Records what reaches the track's live MIDI path. */
    struct MidiRecorder  : public AudioTrack::Listener
    {
        void injectLiveMidiMessage (AudioTrack&, const juce::MidiMessage& m, int, bool& wasUsed) override
        {
            const juce::ScopedLock sl (lock);
            messages.add (m);
            wasUsed = true;
        }

        juce::Array<juce::MidiMessage> take()
        {
            const juce::ScopedLock sl (lock);
            auto result = messages;
            messages.clearQuick();
            return result;
        }

        int size()
        {
            const juce::ScopedLock sl (lock);
            return messages.size();
        }

        juce::CriticalSection lock;
        juce::Array<juce::MidiMessage> messages;
    };

    juce::String describe (const juce::Array<juce::MidiMessage>& messages)
    {
        juce::StringArray texts;

        for (auto& m : messages)
            texts.add (juce::String::toHexString (m.getRawData(), m.getRawDataSize()));

        return texts.joinIntoString (", ");
    }

    struct AudioTrackMidiNamesTest  : public ::testing::Test
    {
        AudioTrackMidiNamesTest()
        {
            juce::ValueTree state (IDs::EDIT);

            for (auto name : { "a", "b" })
            {
                juce::ValueTree t (IDs::TRACK);
                t.setProperty (IDs::name, name, nullptr);
                state.appendChild (t, nullptr);
            }

            load (state);
        }

        ~AudioTrackMidiNamesTest() override
        {
            if (edit != nullptr)
                track (1).removeListener (&recorder);

            edit.reset();
        }

        void load (const juce::ValueTree& state)
        {
            if (edit != nullptr)
                track (1).removeListener (&recorder);

            edit.reset();
            Edit::CreationOptions options { engine, state };
            edit = std::make_unique<Edit> (options);
            track (1).addListener (&recorder);
        }

        AudioTrack& track (int number) const
        {
            juce::Array<AudioTrack*> tracks;

            for (auto* t : getAllTracks (*edit))
                if (auto* at = dynamic_cast<AudioTrack*> (t))
                    tracks.add (at);

            return *tracks[number - 1];
        }

        /** A MIDI output "Synth" whose program set names bank 1 "Strings" and numbers it 300. */
        void addSynthWithProgramSet()
        {
            auto set = std::make_unique<MidiProgramManager::ProgramSet>();
            set->name = "Rack Synth";
            set->zeroBased = false;
            set->banks[1].name = "Strings";
            set->banks[1].number = 300;
            engine.getMidiProgramManager().getProgramSets().add (std::move (set));

            auto device = std::make_unique<MidiOutputDevice> (engine, "Synth", -1);
            device->programNameSet = "Rack Synth";
            engine.getDeviceManager().addMidiOutputDevice (std::move (device));
        }

        /** A MIDI clip over the first 8 seconds of the track, with a list of its own on channel 1. */
        MidiClip& addMidiClip (AudioTrack& t)
        {
            auto* clip = insertMIDIClip (t, "c", { TimePosition(), TimePosition::fromUnits (8.0) });
            jassert (clip != nullptr);
            clip->state.addChild (MidiList::createMidiList(), -1, nullptr);
            return *clip;
        }

        quellmark::testing::TestEngine testEngine { "midi-names" };
        Engine& engine = testEngine.engine;
        MidiRecorder recorder;
        std::unique_ptr<Edit> edit;
    };
}

//==============================================================================
TEST_F (AudioTrackMidiNamesTest, TheNoteMapNamesNotesAndHidesEveryOtherName)
{
    auto& t = track (1);
    t.midiNoteMap = "36 Kick\n// 40 Not a note\n38  Snare \nfoo\n 41 Indented\r\n42 Hat\n42 Closed Hat";

    const struct { int note; const char* name; } cases[] =
    {
        { 36, "Kick" }, { 38, "Snare" }, { 40, "" }, { 41, "" }, { 42, "Closed Hat" }, { 60, "" }
    };

    for (auto& c : cases)
        EXPECT_EQ (t.getMidiNoteName (c.note, 1, true), juce::String (c.name)) << c.note;

    // Clearing the map brings the usual names back.
    t.midiNoteMap = juce::String();
    EXPECT_EQ (t.getMidiNoteName (36, 1, true), "C2");
}

TEST_F (AudioTrackMidiNamesTest, WithoutANoteMapNotesGetLetterOrPercussionNames)
{
    auto& t = track (1);

    const struct { int note, channel; bool sharps; const char* name; } cases[] =
    {
        { 60, 1, true, "C4" }, { 61, 1, true, "C#4" }, { 61, 1, false, "Db4" }, { 0, 16, true, "C-1" },
        { 36, 10, true, "Bass Drum 1" }, { 81, 10, true, "Open Triangle" }, { 30, 10, true, "" }, { 82, 10, true, "" }
    };

    for (auto& c : cases)
        EXPECT_EQ (t.getMidiNoteName (c.note, c.channel, c.sharps), juce::String (c.name)) << c.note << " " << c.channel;
}

TEST_F (AudioTrackMidiNamesTest, BanksAndProgramsWithoutAMidiOutputUseGeneralMidi)
{
    auto& t = track (1);

    EXPECT_EQ (t.getNameForBank (0), "Bank 1");
    EXPECT_EQ (t.getNameForProgram (0, 0), "Acoustic Grand Piano");
    EXPECT_EQ (t.getNameForProgram (128, 0), "");
    EXPECT_EQ (t.getIdForBank (5), 5);
    EXPECT_FALSE (t.areMidiPatchesZeroBased());
}

TEST_F (AudioTrackMidiNamesTest, BanksComeFromTheProgramSetOfTheMidiOutputAtTheEndOfTheChain)
{
    addSynthWithProgramSet();
    track (1).getOutput().setOutputName ("Synth");
    track (2).getOutput().setOutputToTrack (&track (1));

    for (int number : { 1, 2 })
    {
        auto& t = track (number);
        EXPECT_EQ (t.getNameForBank (1), "Strings") << number;
        EXPECT_EQ (t.getNameForBank (2), "Bank 3") << number;
        EXPECT_EQ (t.getIdForBank (1), 300) << number;
        EXPECT_EQ (t.getIdForBank (16), 16) << number;
        EXPECT_FALSE (t.areMidiPatchesZeroBased()) << number;
    }

    // A set name that no longer exists falls back to General MIDI.
    dynamic_cast<MidiOutputDevice*> (engine.getDeviceManager().findOutputDeviceWithName ("Synth"))->programNameSet = "Gone";
    EXPECT_EQ (track (2).getIdForBank (1), 1);
    EXPECT_EQ (track (2).getNameForBank (1), "Bank 2");
}

//==============================================================================
TEST_F (AudioTrackMidiNamesTest, TheMidiViewRangeShowsTheSetNumberOfOctavesCentred)
{
    auto& t = track (1);

    const struct { juce::var octaves; double proportion, offset; } cases[] =
    {
        { 11, 1.0, 0.0 }, { 0, 1.0 / 128.0, (1.0 - 1.0 / 128.0) / 2.0 }, { {}, 0.28125, 0.359375 }
    };

    for (auto& c : cases)
    {
        if (c.octaves.isVoid())
            engine.getPropertyStorage().removeSetting (SettingID::midiEditorOctaves);
        else
            engine.getPropertyStorage().setSetting (SettingID::midiEditorOctaves, c.octaves);

        t.resetMidiViewRange();
        EXPECT_DOUBLE_EQ (t.state[IDs::midiVProp], c.proportion) << c.octaves.toString();
        EXPECT_DOUBLE_EQ (t.state[IDs::midiVOffset], c.offset) << c.octaves.toString();
    }

    EXPECT_FALSE (edit->getUndoManager().canUndo());
}

TEST_F (AudioTrackMidiNamesTest, LoadingResetsOnlyAViewRangeOutOfBounds)
{
    juce::ValueTree state (IDs::EDIT);

    const struct { double proportion, offset; bool reset; } cases[] =
    {
        { 0.5, 0.25, false }, { 0.05, 0.25, true }, { 0.5, 1.0, true }, { 1.5, 0.0, true }, { 0.5, -0.1, true }
    };

    for (auto& c : cases)
    {
        juce::ValueTree t (IDs::TRACK);
        t.setProperty (IDs::midiVProp, c.proportion, nullptr);
        t.setProperty (IDs::midiVOffset, c.offset, nullptr);
        state.appendChild (t, nullptr);
    }

    load (state);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        auto& c = cases[i];
        auto& t = track (i + 1);
        EXPECT_DOUBLE_EQ (t.state[IDs::midiVProp], c.reset ? 0.28125 : c.proportion) << i;
        EXPECT_DOUBLE_EQ (t.state[IDs::midiVOffset], c.reset ? 0.359375 : c.offset) << i;
    }
}

TEST_F (AudioTrackMidiNamesTest, ProgramChangesOfAClipUseTheTracksBankNamesAndNumbers)
{
    addSynthWithProgramSet();
    track (1).getOutput().setOutputName ("Synth");

    // Track 1 plays into the synth, track 2 into no MIDI device.
    const struct { int track; juce::String bankAndProgram; int bankNumber; } cases[] =
    {
        { 1, "Strings: 6 - " + track (1).getNameForProgram (5, 1), 300 },
        { 2, "Bank 2: 6 - Electric Piano 2", 1 }
    };

    for (auto& c : cases)
    {
        auto& clip = addMidiClip (track (c.track));
        auto& list = clip.getSequence();
        auto* change = list.addControllerEvent (BeatPosition::fromUnits (1.0), MidiControllerEvent::programChangeType,
                                                5 * 128, 1, nullptr);

        EXPECT_EQ (change->describeValue (&clip), c.bankAndProgram) << c.track;
        EXPECT_EQ (change->describeValue (nullptr), "Bank 2: 6 - Electric Piano 2") << c.track;

        // Bank select sends the number the device gives the bank: its high byte, then its low 7 bits.
        const auto played = MidiList::createPlaybackSequence (list, clip, MidiList::TimeBase::listBeats, false);
        ASSERT_EQ (played.getNumEvents(), 3) << c.track;
        EXPECT_EQ (played.getEventPointer (0)->message.getControllerValue(), (c.bankNumber >> 8) & 0x7f) << c.track;
        EXPECT_EQ (played.getEventPointer (1)->message.getControllerValue(), c.bankNumber & 0x7f) << c.track;
        EXPECT_TRUE (played.getEventPointer (2)->message.isProgramChange()) << c.track;
    }
}

TEST_F (AudioTrackMidiNamesTest, AProgressionItemIsPreviewedAsItsChordOnTheClipsTrack)
{
    testEngine.behaviour.guideNotes = true;
    auto& g = *addMidiClip (track (1)).getPatternGenerator();
    g.mode = (int) PatternGenerator::chords;
    g.scaleRoot = 0;
    g.velocity = 50.0f;
    g.setChordProgression ({ "CM", "FM" });

    // F major at octave 4 is 41 45 48; half velocity is 63.
    g.playProgressionItem (1);
    EXPECT_EQ (describe (recorder.take()), "90 29 3f, 90 2d 3f, 90 30 3f");

    // The next chord stops the one before.
    g.playProgressionItem (0);
    EXPECT_EQ (describe (recorder.take()), "80 29 00, 80 2d 00, 80 30 00, 90 24 3f, 90 28 3f, 90 2b 3f");

    g.playProgressionItem (2);
    EXPECT_EQ (recorder.size(), 0);

    // Guide notes switched off silence the preview.
    track (1).stopPreviewNotes (1);
    recorder.take();
    testEngine.behaviour.guideNotes = false;
    g.playProgressionItem (1);
    EXPECT_EQ (recorder.size(), 0);
}

//==============================================================================
TEST_F (AudioTrackMidiNamesTest, PreviewNotesSoundOnlyWhenWantedAndOnlyOnce)
{
    auto& t = track (1);

    t.playPreviewNote (60, 1, 100, false, false, false);
    EXPECT_EQ (recorder.size(), 0);

    t.playPreviewNote (60, 1, 100, false, true, false);
    t.playPreviewNote (60, 1, 100, false, true, false);
    EXPECT_EQ (describe (recorder.take()), "90 3c 64");

    const struct { int note; juce::uint8 channel, velocity; const char* sent; } cases[] =
    {
        { 62, 1, 200, "90 3e 7f" }, { 64, 0, 10, "90 40 0a" }, { 65, 20, 10, "9f 41 0a" }, { 300, 2, 1, "91 7f 01" }, { -1, 1, 1, "" }
    };

    for (auto& c : cases)
    {
        t.playPreviewNote (c.note, c.channel, c.velocity, false, true, false);
        EXPECT_EQ (describe (recorder.take()), juce::String (c.sent)) << c.note;
    }

    // Stopping sends one note-off per sounding note on the channel given, then forgets them.
    t.stopPreviewNotes (3);
    EXPECT_EQ (describe (recorder.take()), "82 3c 00, 82 3e 00, 82 40 00, 82 41 00, 82 7f 00");
    t.stopPreviewNotes (3);
    EXPECT_EQ (recorder.size(), 0);

    // A negative note with stopOtherNotesFirst only stops.
    t.playPreviewNote (60, 1, 100, false, true, false);
    recorder.take();
    t.playPreviewNote (-1, 1, 100, true, true, false);
    EXPECT_EQ (describe (recorder.take()), "80 3c 00");
}

TEST_F (AudioTrackMidiNamesTest, AutoReleasedPreviewNotesStopOnEveryChannel)
{
    auto& t = track (1);

    t.playPreviewNote (60, 5, 100, false, true, true);
    t.playPreviewNote (60, 5, 100, false, true, true);      // restarts the release
    EXPECT_EQ (describe (recorder.take()), "94 3c 64");

    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([this] { return recorder.size() >= 16; }));
    auto offs = recorder.take();
    ASSERT_EQ (offs.size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_TRUE (offs[i].isNoteOff (true));
        EXPECT_EQ (offs[i].getChannel(), i + 1);
        EXPECT_EQ (offs[i].getNoteNumber(), 60);
    }

    // Released notes are forgotten: the same note sounds again.
    t.playPreviewNote (60, 5, 100, false, true, false);
    EXPECT_EQ (describe (recorder.take()), "94 3c 64");
}

TEST_F (AudioTrackMidiNamesTest, GuideNotesPlayChordsOfUpToSevenNotesWhenWanted)
{
    auto& t = track (1);

    t.playGuideNotes ({ 60, 64, 67 }, 1, { 100, 0x1ff, 90 });
    EXPECT_EQ (recorder.size(), 0);

    testEngine.behaviour.guideNotes = true;
    t.playGuideNotes ({ 60, 64, 67, 64, 200 }, 1, { 100, 0x1ff, 90, 50, 10 });
    EXPECT_EQ (describe (recorder.take()), "90 3c 64, 90 40 7f, 90 43 5a, 90 7f 0a");

    // Eight notes only stop the chord that was sounding.
    t.playGuideNotes ({ 1, 2, 3, 4, 5, 6, 7, 8 }, 2, { 1, 1, 1, 1, 1, 1, 1, 1 });
    EXPECT_EQ (describe (recorder.take()), "81 3c 00, 81 40 00, 81 43 00, 81 7f 00");

    // Guide notes now being wanted, previews need no forcing.
    t.playPreviewNote (48, 1, 20, false, false, false);
    EXPECT_EQ (describe (recorder.take()), "90 30 14");
}
