#include <gtest/gtest.h>

#include "engine/midi/MidiList.h"
#include "engine/midi/PatternGenerator.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/edit/EditDeleter.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TempoSetting.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/TrackOutput.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/PluginList.h"
#include "engine/plugins/internal/LevelMeterPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "tests/common/TestEngine.h"

#include <thread>
#include <vector>
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

namespace
{
    using namespace quellmark::engine;
    using quellmark::testing::TestEngine;
    using quellmark::testing::createTemporaryFolder;
    using quellmark::testing::runDispatchLoopUntil;

    constexpr double tolerance = 1.0e-6;

    juce::Array<AudioTrack*> audioTracksOf (const Edit& edit)
    {
        juce::Array<AudioTrack*> tracks;

        for (auto* t : getAllTracks (edit))
            if (auto* at = dynamic_cast<AudioTrack*> (t))
                tracks.add (at);

        return tracks;
    }

    Clip* onlyClipOf (const Edit& edit, int& trackIndex)
    {
        Clip* found = nullptr;
        trackIndex = -1;
        auto tracks = audioTracksOf (edit);

        for (int i = 0; i < tracks.size(); ++i)
        {
            for (auto* c : tracks[i]->getClips())
            {
                EXPECT_EQ (found, nullptr) << "more than one clip";
                found = c;
                trackIndex = i;
            }
        }

        return found;
    }

    double firstBpm (const Edit& edit)      { return edit.getTempoSequence().getTempo (0)->bpm.get(); }

    void setTempo (Edit& edit, double bpm)
    {
        auto* t = edit.getTempoSequence().getTempo (0);
        t->set (t->startBeat.get(), bpm, t->curve.get(), false);
    }

    /** A type-0 MIDI file with the given notes; tempo in microseconds per quarter
        note, 0 for none. Times are in seconds at 120 bpm (960 ticks a second). */
    juce::File writeMidiFile (const juce::File& f, const std::vector<std::pair<int, double>>& channelAndTime,
                              int microsecondsPerQuarter = 500000)
    {
        juce::MidiMessageSequence seq;

        if (microsecondsPerQuarter > 0)
            seq.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter), 0);

        for (auto [channel, time] : channelAndTime)
        {
            seq.addEvent (juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100), time * 960.0);
            seq.addEvent (juce::MidiMessage::noteOff (channel, 60), time * 960.0 + 100.0);
        }

        seq.updateMatchedPairs();

        juce::MidiFile mf;
        mf.setTicksPerQuarterNote (480);
        mf.addTrack (seq);

        f.deleteFile();
        juce::FileOutputStream out (f);
        mf.writeTo (out);
        return f;
    }

    /** A plain tone, optionally with an acid chunk saying how many beats it holds. */
    juce::File writeWave (const juce::File& f, double seconds, double acidBeats = 0.0)
    {
        juce::StringPairArray metadata;

        if (acidBeats > 0.0)
        {
            metadata.set (juce::WavAudioFormat::acidBeats, juce::String (acidBeats));
            metadata.set (juce::WavAudioFormat::acidNumerator, "4");
            metadata.set (juce::WavAudioFormat::acidDenominator, "4");
            metadata.set (juce::WavAudioFormat::acidRootSet, "1");
            metadata.set (juce::WavAudioFormat::acidRootNote, "60");
            metadata.set (juce::WavAudioFormat::acidTempo, juce::String (acidBeats / seconds * 60.0));
        }

        const int numFrames = (int) (seconds * 44100.0);
        juce::AudioBuffer<float> buffer (1, numFrames);

        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (0, i, 0.25f * std::sin ((float) i * 0.06f));

        f.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (f);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100.0, 1, 16, metadata, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
        return f;
    }

    struct PreviewTest  : public ::testing::Test
    {
        std::unique_ptr<Edit> previewFile (const juce::File& f, const Edit* toMatch = nullptr, bool tempoMatch = false,
                                           bool pitchMatch = false, bool forceDrums = false,
                                           std::unique_ptr<Edit> toUpdate = {})
        {
            return Edit::createEditForPreviewingFile (t.engine, f, toMatch, tempoMatch, pitchMatch, &couldMatchTempo,
                                                      midiInstrument, drumInstrument, forceDrums, std::move (toUpdate));
        }

        std::unique_ptr<Edit> previewPreset (const juce::ValueTree& preset, const Edit* toMatch = nullptr, bool tempoMatch = false)
        {
            return Edit::createEditForPreviewingPreset (t.engine, preset, toMatch, tempoMatch, &couldMatchTempo,
                                                        midiInstrument, drumInstrument, false, {});
        }

        std::unique_ptr<Edit> editAt (double bpm)
        {
            auto e = t.createEdit();
            setTempo (*e, bpm);
            return e;
        }

        TestEngine t;
        juce::File folder { createTemporaryFolder ("preview") };
        bool couldMatchTempo = true;

        // Stand-ins for the instruments: any plugin the tracks take, told apart by type.
        juce::ValueTree midiInstrument { VolumeAndPanPlugin::create() };
        juce::ValueTree drumInstrument { LevelMeterPlugin::create() };
    };
}

//==============================================================================
TEST_F (PreviewTest, MidiFilesGoToTheDrumOrTheMidiTrackByTheirChannelTenShare)
{
    struct Case { const char* name; int numOnTen, numOnOne; bool force; int expectedTrack; juce::String instrument; };

    const Case cases[] =
    {
        { "all drums",          4, 0, false, 2, LevelMeterPlugin::xmlTypeName },
        { "half drums",         2, 2, false, 1, VolumeAndPanPlugin::xmlTypeName },
        { "half drums, forced", 2, 2, true,  2, LevelMeterPlugin::xmlTypeName },
    };

    for (auto& c : cases)
    {
        std::vector<std::pair<int, double>> notes;

        for (int i = 0; i < c.numOnTen; ++i)    notes.push_back ({ 10, i * 0.5 });
        for (int i = 0; i < c.numOnOne; ++i)    notes.push_back ({ 1, i * 0.5 + 0.25 });

        auto edit = previewFile (writeMidiFile (folder.getChildFile ("notes.mid"), notes), nullptr, false, false, c.force);
        ASSERT_NE (edit, nullptr) << c.name;
        EXPECT_TRUE (edit->isPreviewEdit);

        int trackIndex = -1;
        auto* clip = dynamic_cast<MidiClip*> (onlyClipOf (*edit, trackIndex));
        ASSERT_NE (clip, nullptr) << c.name;
        EXPECT_EQ (trackIndex, c.expectedTrack) << c.name;
        EXPECT_EQ (clip->getSequence().getNotes().size(), c.numOnTen + c.numOnOne) << c.name;

        auto& plugins = audioTracksOf (*edit)[trackIndex]->pluginList;
        ASSERT_EQ (plugins.size(), 3) << c.name;
        EXPECT_EQ (plugins.getPlugins()[0]->getPluginType(), c.instrument) << c.name;
    }
}

TEST_F (PreviewTest, MidiFilesPlayAtTheirOwnTempoOrFollowTheEditToMatch)
{
    // Tempo 500000 us per quarter = 120 bpm; the last event (a note-off) at 4 s.
    auto file = writeMidiFile (folder.getChildFile ("tempo.mid"), { { 1, 0.0 }, { 1, 4.0 - 100.0 / 960.0 } });

    auto own = previewFile (file);
    int trackIndex = -1;
    EXPECT_NEAR (firstBpm (*own), 120.0, tolerance);
    EXPECT_NEAR (onlyClipOf (*own, trackIndex)->getPosition().getLength().inUnits(), 4.0, 1.0e-3);
    EXPECT_NEAR (own->getTransport().getLoopRange().getEnd().inUnits(), 4.0, 1.0e-3);
    EXPECT_FALSE (couldMatchTempo);

    auto target = editAt (90.0);
    auto matched = previewFile (file, target.get(), true);
    EXPECT_NEAR (firstBpm (*matched), 90.0, tolerance);
    EXPECT_NEAR (onlyClipOf (*matched, trackIndex)->getPosition().getLength().inUnits(), 120.0 / 90.0 * 4.0, 1.0e-3);
    EXPECT_NEAR (matched->getTransport().getLoopRange().getEnd().inUnits(), 120.0 / 90.0 * 4.0, 1.0e-3);
    EXPECT_TRUE (couldMatchTempo);
}

TEST_F (PreviewTest, EmptyOrUnreadableMidiFilesGiveAnEditAnyway)
{
    auto empty = previewFile (writeMidiFile (folder.getChildFile ("empty.mid"), {}, 0));
    ASSERT_NE (empty, nullptr);
    int trackIndex = -1;
    ASSERT_NE (onlyClipOf (*empty, trackIndex), nullptr);
    EXPECT_NEAR (onlyClipOf (*empty, trackIndex)->getPosition().getLength().inUnits(), 2.0, tolerance);
    EXPECT_NEAR (empty->getTransport().getLoopRange().getLength().inUnits(), 2.0, tolerance);

    auto missing = previewFile (folder.getChildFile ("missing.mid"));
    ASSERT_NE (missing, nullptr);
    EXPECT_EQ (onlyClipOf (*missing, trackIndex), nullptr);
}

TEST_F (PreviewTest, AReusedPreviewEditIsEmptiedAndGetsNoSecondInstrument)
{
    auto file = writeMidiFile (folder.getChildFile ("reuse.mid"), { { 1, 0.0 }, { 1, 1.0 } });
    auto first = previewFile (file);
    auto* firstAddress = first.get();

    auto again = previewFile (file, nullptr, false, false, false, std::move (first));
    ASSERT_EQ (again.get(), firstAddress);

    int trackIndex = -1;
    ASSERT_NE (onlyClipOf (*again, trackIndex), nullptr);
    EXPECT_EQ (audioTracksOf (*again)[trackIndex]->pluginList.size(), 3);
}

TEST_F (PreviewTest, AudioFilesPlayAtTheirLengthUnlessLoopInformationLetsThemFollowTheTempo)
{
    auto tone = writeWave (folder.getChildFile ("tone.wav"), 1.5);
    auto loop = writeWave (folder.getChildFile ("loop.wav"), 4.0, 8.0);
    auto target = editAt (60.0);
    int trackIndex = -1;

    struct Case { const char* name; juce::File file; bool match; double expectedLength; bool expectMatched; };

    const Case cases[] =
    {
        { "tone alone",            tone, false, 1.5, false },
        { "tone against an edit",  tone, true,  1.5, false },
        { "loop alone",            loop, false, 4.0, false },
        { "loop against 60 bpm",   loop, true,  8.0, true },
    };

    for (auto& c : cases)
    {
        auto edit = previewFile (c.file, c.match ? target.get() : nullptr, c.match, c.match);
        ASSERT_NE (edit, nullptr) << c.name;

        auto* clip = dynamic_cast<WaveAudioClip*> (onlyClipOf (*edit, trackIndex));
        ASSERT_NE (clip, nullptr) << c.name;
        EXPECT_EQ (trackIndex, 0) << c.name;
        EXPECT_EQ (clip->state[IDs::source].toString(), c.file.getFullPathName()) << c.name;
        EXPECT_FALSE ((bool) clip->state[IDs::proxyAllowed]) << c.name;
        EXPECT_NEAR (clip->getPosition().getLength().inUnits(), c.expectedLength, 1.0e-3) << c.name;
        EXPECT_NEAR (edit->getTransport().getLoopRange().getEnd().inUnits(), c.expectedLength, 1.0e-3) << c.name;
        EXPECT_EQ (couldMatchTempo, c.expectMatched) << c.name;
        EXPECT_EQ ((bool) clip->state[IDs::autoTempo], c.expectMatched) << c.name;
    }
}

//==============================================================================
namespace
{
    juce::ValueTree makeClipPreset (Edit& scratch, double bpm, double lengthSeconds)
    {
        scratch.ensureNumberOfAudioTracks (1);
        auto* clip = insertMIDIClip (*getFirstAudioTrack (scratch), "Preset", { TimePosition(), TimeDuration::fromUnits (lengthSeconds) });
        auto clipState = clip->state.createCopy();
        clipState.setProperty (IDs::bpm, bpm, nullptr);

        juce::MemoryOutputStream data;
        clipState.writeToStream (data);

        juce::ValueTree preset (IDs::MIDICLIP);
        preset.setProperty (IDs::state, data.getMemoryBlock().toBase64Encoding(), nullptr);
        return preset;
    }
}

TEST_F (PreviewTest, ClipPresetsAreStretchedFromTheirTempoToTheEditsOne)
{
    auto scratch = t.createEdit();
    auto target = editAt (60.0);
    int trackIndex = -1;

    struct Case { double presetBpm; double expectedLength; };

    for (auto c : { Case { 0.0, 4.0 },          // no tempo stored: taken as 120
                    Case { 240.0, 8.0 } })
    {
        auto edit = previewPreset (makeClipPreset (*scratch, c.presetBpm, 2.0), target.get(), true);
        ASSERT_NE (edit, nullptr);

        auto* clip = onlyClipOf (*edit, trackIndex);
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (trackIndex, 0);
        EXPECT_NEAR (clip->getPosition().getStart().inUnits(), 0.0, tolerance);
        EXPECT_NEAR (clip->getPosition().getLength().inUnits(), c.expectedLength, 1.0e-3) << c.presetBpm;
        EXPECT_NEAR (edit->getTransport().getLoopRange().getEnd().inUnits(), c.expectedLength, 1.0e-3);
        EXPECT_TRUE (couldMatchTempo);
    }

    // A preset that holds no readable clip leaves just the instrument.
    juce::ValueTree broken (IDs::MIDICLIP);
    broken.setProperty (IDs::state, "not a clip", nullptr);
    auto edit = previewPreset (broken);
    ASSERT_NE (edit, nullptr);
    EXPECT_EQ (onlyClipOf (*edit, trackIndex), nullptr);
    EXPECT_EQ (audioTracksOf (*edit)[0]->pluginList.size(), 3);
}

TEST_F (PreviewTest, AChordPatternPresetPlaysOneHundredAndTwentyEightBeats)
{
    auto edit = previewPreset (juce::ValueTree (IDs::CHORDPATTERN));
    ASSERT_NE (edit, nullptr);

    int trackIndex = -1;
    auto* clip = dynamic_cast<MidiClip*> (onlyClipOf (*edit, trackIndex));
    ASSERT_NE (clip, nullptr);
    EXPECT_NEAR (clip->getPosition().getLength().inUnits(), 64.0, tolerance);
    EXPECT_NEAR (edit->getTransport().getLoopRange().getEnd().inUnits(), 64.0, tolerance);
    ASSERT_NE (clip->getPatternGenerator(), nullptr);
    EXPECT_EQ (clip->getPatternGenerator()->mode.get(), 2);
    EXPECT_EQ (clip->getPatternGenerator()->octave.get(), 6);
}

TEST_F (PreviewTest, AClipPreviewCopiesTheClipAndPlaysMidiThroughTheDefaultMidiOutput)
{
    auto source = editAt (100.0);
    source->ensureNumberOfAudioTracks (1);
    auto& track = *getFirstAudioTrack (*source);
    auto* midi = insertMIDIClip (track, "Riff", { TimePosition(), TimeDuration::fromUnits (3.0) });
    auto* audio = insertNewClip (track, TrackItem::Type::wave, "Take", { TimePosition::fromUnits (4.0), TimeDuration::fromUnits (1.0) });
    ASSERT_TRUE (midi != nullptr && audio != nullptr);

    for (auto* clip : { (Clip*) midi, audio })
    {
        auto edit = Edit::createEditForPreviewingClip (*clip);
        ASSERT_NE (edit, nullptr);
        EXPECT_TRUE (edit->isPreviewEdit);
        EXPECT_NEAR (firstBpm (*edit), 100.0, tolerance);
        EXPECT_EQ (edit->getTempDirectory (false), source->getTempDirectory (false));   // where the clip's renders are

        int trackIndex = -1;
        auto* copy = onlyClipOf (*edit, trackIndex);
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (copy->getName(), clip->getName());
        EXPECT_EQ (copy->isMidi(), clip->isMidi());
        EXPECT_TRUE (edit->getTransport().getLoopRange().isEmpty());

        auto& output = getFirstAudioTrack (*edit)->getOutput();
        EXPECT_EQ (output.getOutputName(), clip->isMidi() ? "(default MIDI output)" : "(default audio output)");
    }
}

TEST_F (PreviewTest, ASingleTrackEditHasOneAudioTrackToTheDefaultOutput)
{
    auto edit = Edit::createSingleTrackEdit (t.engine);
    ASSERT_NE (edit, nullptr);
    EXPECT_FALSE (edit->isPreviewEdit);
    ASSERT_EQ (audioTracksOf (*edit).size(), 1);
    EXPECT_EQ (getFirstAudioTrack (*edit)->getOutput().getOutputName(), "(default audio output)");
    EXPECT_EQ (getFirstAudioTrack (*edit)->getClips().size(), 0);
}

//==============================================================================
TEST (EditDeleter, DeletesHandedOverEditsLaterOnTheMessageThread)
{
    TestEngine t;
    auto& deleter = t.engine.getEditDeleter();

    auto fromHere = t.createEdit();
    auto fromThread = t.createEdit();
    juce::WeakReference<Edit> watchHere (fromHere.get()), watchThread (fromThread.get());

    deleter.deleteEdit (std::move (fromHere));
    std::thread ([&] { deleter.deleteEdit (std::move (fromThread)); }).join();

    // Nothing is deleted inside the hand-over itself.
    EXPECT_NE (watchHere.get(), nullptr);
    EXPECT_NE (watchThread.get(), nullptr);

    EXPECT_TRUE (runDispatchLoopUntil ([&] { return watchHere.get() == nullptr && watchThread.get() == nullptr; }));
}

TEST (EditDeleter, EditsStillWaitingGoWithTheDeleter)
{
    TestEngine t;
    auto deleter = std::make_unique<EditDeleter>();
    auto edit = t.createEdit();
    juce::WeakReference<Edit> watch (edit.get());

    deleter->deleteEdit (std::move (edit));
    deleter.reset();
    EXPECT_EQ (watch.get(), nullptr);
}
