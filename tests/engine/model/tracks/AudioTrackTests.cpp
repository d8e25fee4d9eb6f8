#include "engine/midi/MidiList.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/TrackOutput.h"
#include "engine/plugins/internal/LevelMeterPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    juce::ValueTree makeTrack (const juce::String& name, const juce::String& output = {})
    {
        juce::ValueTree v (IDs::TRACK);

        if (name.isNotEmpty())
            v.setProperty (IDs::name, name, nullptr);

        if (output.isNotEmpty())
        {
            juce::ValueTree device (IDs::DEVICE);
            device.setProperty (IDs::name, output, nullptr);
            juce::ValueTree outputs (IDs::OUTPUTDEVICES);
            outputs.appendChild (device, nullptr);
            v.appendChild (outputs, nullptr);
        }

        return v;
    }

    juce::ValueTree makeFolder (const juce::String& name, std::initializer_list<juce::ValueTree> children)
    {
        juce::ValueTree v (IDs::FOLDERTRACK);
        v.setProperty (IDs::name, name, nullptr);

        for (auto& c : children)
            v.appendChild (c, nullptr);

        return v;
    }

    /** An edit loaded from an EDIT tree holding the given track states. */
    struct AudioTrackTest  : public ::testing::Test
    {
        void load (std::initializer_list<juce::ValueTree> tracks)
        {
            juce::ValueTree state (IDs::EDIT);

            for (auto& t : tracks)
                state.appendChild (t, nullptr);

            edit = testEngine.createEdit (state);
        }

        ~AudioTrackTest() override
        {
            edit.reset();
        }

        juce::Array<AudioTrack*> audioTracks() const
        {
            juce::Array<AudioTrack*> result;

            for (auto* t : getAllTracks (*edit))
                if (auto* at = dynamic_cast<AudioTrack*> (t))
                    result.add (at);

            return result;
        }

        /** By audio track number, counted from 1. */
        AudioTrack& track (int number) const    { return *audioTracks()[number - 1]; }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit;
    };
}

//==============================================================================
TEST_F (AudioTrackTest, UnnamedTracksAreNumberedDepthFirstThroughFolders)
{
    load ({ makeTrack ({}), makeFolder ("f", { makeTrack ({}) }), makeTrack ({}), makeTrack ("Drums") });

    ASSERT_EQ (audioTracks().size(), 4);
    EXPECT_EQ (track (1).getName(), "Track 1");
    EXPECT_EQ (track (2).getName(), "Track 2");
    EXPECT_EQ (track (3).getName(), "Track 3");
    EXPECT_EQ (track (3).getAudioTrackNumber(), 3);
    EXPECT_EQ (track (4).getName(), "Drums");
    EXPECT_EQ (track (3).getSelectableDescription(), "Track - \"Track 3\"");
}

TEST_F (AudioTrackTest, ResettingTheDefaultNameRemovesOnlyTrackAndANumber)
{
    load ({ makeTrack ({}) });
    auto& t = track (1);

    const struct { const char* stored; bool removed; } cases[] =
    {
        { "Track 7", true }, { "track 12", true }, { "Track  4", true }, { "Track ", true },
        { "Track 7b", false }, { "Tracks 7", false }, { "Drums", false }
    };

    for (auto& c : cases)
    {
        t.setName (c.stored);
        t.resetDefaultName();

        EXPECT_EQ (t.state.hasProperty (IDs::name), ! c.removed) << c.stored;
        EXPECT_EQ (t.getName(), c.removed ? juce::String ("Track 1") : juce::String (c.stored)) << c.stored;
    }
}

TEST_F (AudioTrackTest, GhostTracksAreStoredOnceAndTheEmptyListIsRemoved)
{
    load ({ makeTrack ("a"), makeTrack ("b") });

    track (1).setTrackToGhost (&track (2), true);
    track (1).setTrackToGhost (&track (2), true);
    track (1).setTrackToGhost (nullptr, true);
    EXPECT_EQ (track (1).state[IDs::ghostTracks].toString(), track (2).itemID.toString());
    EXPECT_EQ (track (1).getGhostTracks(), juce::Array<AudioTrack*> { &track (2) });

    track (1).setTrackToGhost (&track (2), false);
    EXPECT_FALSE (track (1).state.hasProperty (IDs::ghostTracks));
    EXPECT_TRUE (track (1).getGhostTracks().isEmpty());
}

//==============================================================================
TEST_F (AudioTrackTest, OutputsStartAtTheDefaultAndRouteToTracksLoadedLater)
{
    // The first track names a track that is built after it.
    load ({ makeTrack ("a", "track 3"), makeTrack ("b"), makeTrack ("c") });

    EXPECT_EQ (track (1).getOutput().getDestinationTrack(), &track (3));
    EXPECT_EQ (track (1).getOutput().getOutputName(), "Track 3");
    EXPECT_EQ (track (2).getOutput().outputDevice.get(), "(default audio output)");
    EXPECT_EQ (track (2).getOutput().getDestinationTrack(), nullptr);

    auto device = track (2).state.getChildWithName (IDs::OUTPUTDEVICES).getChildWithName (IDs::DEVICE);
    EXPECT_EQ (device[IDs::name].toString(), "(default audio output)");

    EXPECT_TRUE (track (3).hasAnyTracksFeedingIn());
    EXPECT_FALSE (track (2).hasAnyTracksFeedingIn());
}

TEST_F (AudioTrackTest, OutputNamesAreStoredInTheTrackForm)
{
    load ({ makeTrack ("a"), makeTrack ("b"), makeTrack ("Bass") });
    auto& output = track (1).getOutput();

    const struct { const char* given; const char* stored; int destination; } cases[] =
    {
        { "Track 3 (Bass)", "track 3", 3 },
        { "track 2", "track 2", 2 },
        { "TRACK 3", "TRACK 3", 0 },
        { "track 9", "track 9", 0 },
        { "Some Device", "Some Device", 0 },
        { "track 1", "track 1", 0 },    // its own number: no destination
    };

    for (auto& c : cases)
    {
        output.setOutputName (c.given);
        EXPECT_EQ (output.outputDevice.get(), c.stored) << c.given;
        EXPECT_EQ (output.getDestinationTrack(), c.destination > 0 ? &track (c.destination) : nullptr) << c.given;
    }

    output.setOutputToTrack (&track (2));
    EXPECT_EQ (output.outputDevice.get(), "track 2");
    output.setOutputToTrack (nullptr);
    EXPECT_EQ (output.outputDevice.get(), "");
    output.setOutputToDefault (true);
    EXPECT_EQ (output.outputDevice.get(), "(default MIDI output)");
}

TEST_F (AudioTrackTest, RoutingLoopsAreRefusedAndTheTextKept)
{
    load ({ makeTrack ("a"), makeTrack ("b"), makeTrack ("c") });

    track (1).getOutput().setOutputToTrack (&track (2));
    track (2).getOutput().setOutputToTrack (&track (1));

    EXPECT_EQ (track (1).getOutput().getDestinationTrack(), &track (2));
    EXPECT_EQ (track (2).getOutput().getDestinationTrack(), nullptr);
    EXPECT_EQ (track (2).getOutput().outputDevice.get(), "track 1");

    // A longer chain closing on itself: a -> b -> c, then c -> a.
    track (2).getOutput().setOutputToTrack (&track (3));
    track (3).getOutput().setOutputToTrack (&track (1));

    EXPECT_TRUE (track (1).getOutput().feedsInto (track (3)));
    EXPECT_EQ (track (3).getOutput().getDestinationTrack(), nullptr);
    EXPECT_FALSE (track (3).getOutput().feedsInto (track (1)));
}

TEST_F (AudioTrackTest, DestinationsAreDescribedAndListedWithoutLoops)
{
    load ({ makeTrack ("a"), makeTrack ("Track 7"), makeTrack ("Bass"), makeTrack ("Keys"), makeTrack ({}) });

    // Loading drops the default name of the second track, so name it again.
    track (2).setName ("Track 7");

    track (1).getOutput().setOutputToTrack (&track (2));
    EXPECT_EQ (track (1).getOutput().describeOutput(), "Feeds into track 2");

    track (1).getOutput().setOutputToTrack (&track (3));
    EXPECT_EQ (track (1).getOutput().describeOutput(), "Feeds into track 3 (Bass)");

    track (1).getOutput().setOutputName ("My Device");
    EXPECT_EQ (track (1).getOutput().describeOutput(), "My Device");
    EXPECT_TRUE (track (1).getOutput().goesToDevice ("my device", false));
    EXPECT_FALSE (track (1).getOutput().goesToDevice ("Other", true));

    // Track 3 feeds track 2; routing tracks 1 and 2 offers neither 1, 2 nor 3.
    track (3).getOutput().setOutputToTrack (&track (2));

    juce::StringArray names, shown;
    juce::BigInteger audioBits, midiBits;
    TrackOutput::listOutputChoices ({ &track (1), &track (2) }, names, shown, audioBits, midiBits);

    EXPECT_EQ (names, juce::StringArray ({ "(default audio output)", "(default MIDI output)", "Track 4 (Keys)", "Track 5" }));
    EXPECT_EQ (shown[0], "(Default audio output)");
    EXPECT_TRUE (audioBits[0]);
    EXPECT_FALSE (audioBits[1]);
    EXPECT_TRUE (midiBits[1]);
    EXPECT_FALSE (midiBits[0]);
}

//==============================================================================
TEST_F (AudioTrackTest, MuteReachesTracksThroughTheirDestinationWithoutUndo)
{
    load ({ makeTrack ("src"), makeTrack ("dest"), makeTrack ("other") });
    auto& src = track (1);
    auto& dest = track (2);
    src.getOutput().setOutputToTrack (&dest);
    edit->getUndoManager().clearUndoHistory();

    dest.setMute (true);
    EXPECT_TRUE (src.isMuted (true));
    EXPECT_FALSE (src.isMuted (false));
    EXPECT_FALSE (track (3).isMuted (true));
    EXPECT_TRUE (dest.state[IDs::mute]);

    src.setSolo (true);
    src.setSoloIsolate (true);
    EXPECT_FALSE (edit->getUndoManager().canUndo());
}

TEST_F (AudioTrackTest, ASoloedInputMakesItsDestinationAudibleButNotSoloed)
{
    load ({ makeTrack ("a"), makeTrack ("b"), makeTrack ("c") });
    auto& a = track (1);
    auto& b = track (2);
    auto& c = track (3);
    a.getOutput().setOutputToTrack (&b);

    a.setSolo (true);
    b.setMute (true);

    EXPECT_TRUE (edit->areAnyTracksSolo());
    EXPECT_FALSE (b.isSolo (true));
    EXPECT_TRUE (b.isAudible (true));       // fed by a soloed track, its own mute aside
    EXPECT_FALSE (a.isAudible (true));      // muted through its destination
    EXPECT_FALSE (c.isAudible (true));
    EXPECT_EQ (b.getInputTracks(), juce::Array<Track*> { &a });

    // Soloing the destination solos what feeds it; isolation travels the same way.
    a.setSolo (false);
    b.setSolo (true);
    b.setSoloIsolate (true);
    EXPECT_TRUE (a.isSolo (true));
    EXPECT_FALSE (a.isSolo (false));
    EXPECT_TRUE (a.isSoloIsolate (true));
    EXPECT_FALSE (c.isSoloIsolate (true));

    c.setSoloIsolate (true);
    EXPECT_TRUE (c.isAudible (true));
    c.setMute (true);
    EXPECT_FALSE (c.isAudible (true));
    EXPECT_FALSE (c.isAudible (false));
}

TEST_F (AudioTrackTest, TracksInASubmixAreNotSoloedThroughTheirDestination)
{
    auto submix = makeFolder ("submix", { makeTrack ("inside") });
    submix.appendChild (VolumeAndPanPlugin::create(), nullptr);

    load ({ submix, makeTrack ("dest") });
    auto& inside = track (1);
    auto& dest = track (2);
    ASSERT_TRUE (inside.isPartOfSubmix());

    inside.getOutput().setOutputToTrack (&dest);
    dest.setSolo (true);
    EXPECT_FALSE (inside.isSolo (true));

    // Nor do they count as its inputs.
    EXPECT_TRUE (dest.getInputTracks().isEmpty());
}

TEST_F (AudioTrackTest, FeedingTracksCountTowardsLengthAndSidechainSourcesAreFound)
{
    load ({ makeTrack ("a"), makeTrack ("b"), makeTrack ("c") });
    auto& a = track (1);
    auto& b = track (2);
    auto& c = track (3);

    a.getOutput().setOutputToTrack (&b);
    a.insertMIDIClip ({ TimePosition::fromUnits (0.0), TimePosition::fromUnits (20.0) }, nullptr);
    b.insertMIDIClip ({ TimePosition::fromUnits (0.0), TimePosition::fromUnits (5.0) }, nullptr);

    EXPECT_EQ (b.getLengthIncludingInputTracks(), TimePosition::fromUnits (20.0));
    EXPECT_EQ (c.getLengthIncludingInputTracks(), TimePosition());

    auto plugin = VolumeAndPanPlugin::create();
    plugin.setProperty (IDs::sidechainSourceID, c.itemID.toVar(), nullptr);
    b.state.appendChild (plugin, nullptr);

    EXPECT_TRUE (c.isSidechainSource());
    EXPECT_FALSE (a.isSidechainSource());
}

TEST_F (AudioTrackTest, TheLastVolumeAndMeterPluginsAreFound)
{
    load ({ makeTrack ("a") });
    auto& a = track (1);
    EXPECT_EQ (a.getVolumePlugin(), nullptr);

    a.pluginList.addDefaultTrackPlugins (false);
    a.pluginList.insertPlugin (VolumeAndPanPlugin::create(), -1);

    const auto plugins = a.pluginList.getPlugins();
    ASSERT_EQ (plugins.size(), 3);
    EXPECT_EQ (static_cast<Plugin*> (a.getVolumePlugin()), plugins[2].get());
    EXPECT_EQ (static_cast<Plugin*> (a.getLevelMeterPlugin()), plugins[1].get());
}

TEST_F (AudioTrackTest, ClipsThatCantBeHeardGiveAWarning)
{
    // No devices are open, so nothing reaches an output.
    load ({ makeTrack ("midi"), makeTrack ("wave"), makeTrack ("empty") });

    track (1).insertMIDIClip ({ TimePosition::fromUnits (0.0), TimePosition::fromUnits (1.0) }, nullptr);
    track (2).insertNewClip (TrackItem::Type::wave, { TimePosition::fromUnits (0.0), TimePosition::fromUnits (1.0) }, nullptr);

    const juce::String hint ("\n\nTo change a track's destination, select the track and use its destination list.");

    EXPECT_EQ (track (1).getPlaybackWarning(), "This track contains MIDI-generating clips which may be inaudible as it doesn't "
                                               "output to a MIDI device or a plugin synthesiser." + hint);
    EXPECT_EQ (track (2).getPlaybackWarning(), "This track contains wave clips which may be inaudible as it doesn't output "
                                               "to an audio device." + hint);
    EXPECT_EQ (track (3).getPlaybackWarning(), "");
}

//==============================================================================
namespace
{
    struct RecordingListener  : public AudioTrack::Listener
    {
        explicit RecordingListener (bool takes)  : takesMessages (takes) {}

        void injectLiveMidiMessage (AudioTrack&, const juce::MidiMessage& m, int sourceID, bool& wasUsed) override
        {
            if (removed.load())
                ++callsAfterRemoval;

            lastNote = m.getNoteNumber();
            lastSource = sourceID;
            ++calls;

            if (takesMessages)
                wasUsed = true;
        }

        const bool takesMessages;
        std::atomic<bool> removed { false };
        std::atomic<int> calls { 0 }, callsAfterRemoval { 0 }, lastNote { -1 }, lastSource { -1 };
    };

    struct WastedCounter  : public Edit::WastedMidiMessagesListener
    {
        void warnOfWastedMidiMessages (InputDeviceInstance* instance, Track* t) override
        {
            ++count;
            lastInstance = instance;
            lastTrack = t;
        }

        std::atomic<int> count { 0 };
        InputDeviceInstance* lastInstance = reinterpret_cast<InputDeviceInstance*> (1);
        Track* lastTrack = nullptr;
    };
}

TEST_F (AudioTrackTest, LiveMidiNobodyTakesIsReportedAsWasted)
{
    load ({ makeTrack ("a") });
    auto& t = track (1);

    WastedCounter wasted;
    edit->addWastedMidiMessagesListener (&wasted);

    RecordingListener ignoring (false), taking (true);
    t.addListener (&ignoring);

    t.pushLiveMidiMessage (juce::MidiMessage::noteOn (1, 60, 0.5f), 7);
    EXPECT_EQ (ignoring.lastNote.load(), 60);
    EXPECT_EQ (ignoring.lastSource.load(), 7);
    EXPECT_EQ (wasted.count.load(), 1);
    EXPECT_EQ (wasted.lastInstance, nullptr);
    EXPECT_EQ (wasted.lastTrack, &t);

    t.addListener (&taking);
    t.pushLiveMidiMessage (juce::MidiMessage::noteOn (1, 61, 0.5f), 0);
    EXPECT_EQ (taking.lastNote.load(), 61);
    EXPECT_EQ (ignoring.calls.load(), 2);
    EXPECT_EQ (wasted.count.load(), 1);

    t.removeListener (&taking);
    t.removeListener (&ignoring);
    edit->removeWastedMidiMessagesListener (&wasted);
}

TEST_F (AudioTrackTest, ListenersComeAndGoSafelyWhileMidiThreadsPush)
{
    load ({ makeTrack ("a") });
    auto& t = track (1);

    RecordingListener permanent (true);
    t.addListener (&permanent);

    std::atomic<bool> stop { false };
    std::atomic<int> pushes { 0 };
    std::vector<std::thread> midiThreads;

    for (int i = 0; i < 2; ++i)
        midiThreads.emplace_back ([&]
                                  {
                                      while (! stop.load())
                                      {
                                          t.pushLiveMidiMessage (juce::MidiMessage::noteOn (1, 64, 0.5f), 0);
                                          ++pushes;
                                      }
                                  });

    // What a graph rebuild does: nodes register, and once removed are destroyed at once.
    std::vector<std::unique_ptr<RecordingListener>> removedListeners;

    for (int i = 0; i < 2000; ++i)
    {
        auto node = std::make_unique<RecordingListener> (true);
        t.addListener (node.get());

        // Now and then wait for a push to reach the new node, so that removals meet
        // pushes in flight.
        if (i % 3 == 0)
            while (node->calls.load() == 0)
                std::this_thread::yield();

        t.removeListener (node.get());
        node->removed = true;
        removedListeners.push_back (std::move (node));
    }

    stop = true;

    for (auto& th : midiThreads)
        th.join();

    int lateCalls = 0;

    for (auto& l : removedListeners)
        lateCalls += l->callsAfterRemoval.load();

    EXPECT_EQ (lateCalls, 0);
    EXPECT_GT (pushes.load(), 0);
    EXPECT_EQ (permanent.calls.load(), pushes.load());

    t.removeListener (&permanent);
}

TEST_F (AudioTrackTest, RecordedMidiMergesIntoTheMidiClipItOverlapsWhichGrowsToHoldIt)
{
    load ({ makeTrack ("a") });
    auto& t = track (1);
    auto range = [] (double s, double e) { return TimeRange (TimePosition::fromUnits (s), TimePosition::fromUnits (e)); };
    insertNewClip (t, TrackItem::Type::wave, "wave", range (0.0, 10.0));
    auto* clip = insertMIDIClip (t, "midi", range (2.0, 4.0));
    ASSERT_NE (clip, nullptr);
    clip->state.addChild (MidiList::createMidiList(), -1, nullptr);

    juce::MidiMessageSequence recorded;
    recorded.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1.0);
    recorded.addEvent (juce::MidiMessage::noteOff (1, 60), 5.0);
    recorded.updateMatchedPairs();

    // Moved by the offset to 1.5 .. 5.5 s; the wave clip before it is passed over.
    EXPECT_TRUE (t.mergeInMidiSequence (recorded, TimePosition::fromUnits (0.5), nullptr, 0));
    EXPECT_NEAR (clip->getPosition().getStart().inUnits(), 1.4, 1e-9);
    EXPECT_NEAR (clip->getPosition().getEnd().inUnits(), 5.6, 1e-9);

    const auto& notes = clip->getSequence().getNotes();
    ASSERT_EQ (notes.size(), 1);
    auto& tempo = edit->getTempoSequence();
    EXPECT_NEAR (tempo.toTime (tempo.toBeats (clip->getPosition().getStartOfSource()) + notes[0]->getStartBeat().toDuration()).inUnits(), 1.5, 1e-6);

    // Near the edit start the clip stops at 0; with no MIDI clip under it the sequence is dropped.
    EXPECT_TRUE (t.mergeInMidiSequence (recorded, TimePosition::fromUnits (-0.95), clip, 0));
    EXPECT_EQ (clip->getPosition().getStart(), TimePosition());
    EXPECT_FALSE (t.mergeInMidiSequence (recorded, TimePosition::fromUnits (20.0), nullptr, 0));
    EXPECT_EQ (clip->getSequence().getNotes().size(), 2);
}
