#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tracks/AudioTrack.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    struct MidiCatcher  : public AudioTrack::Listener
    {
        void injectLiveMidiMessage (AudioTrack&, const juce::MidiMessage& m, int, bool& wasUsed) override
        {
            const juce::ScopedLock sl (lock);
            messages.add (m);
            wasUsed = true;
        }

        int size() const
        {
            const juce::ScopedLock sl (lock);
            return messages.size();
        }

        juce::CriticalSection lock;
        juce::Array<juce::MidiMessage> messages;
    };

    struct TrackMuterTest  : public ::testing::Test
    {
        TrackMuterTest()
        {
            track = test.edit->insertNewAudioTrack ({}, nullptr);
            track->addListener (&catcher);
        }

        ~TrackMuterTest() override
        {
            track->removeListener (&catcher);
            track = nullptr;
        }

        Clip* addClip (const juce::Identifier& type, double start)
        {
            juce::ValueTree v (type);
            setClipStateProperties (v, "Clip", test.edit->createNewItemID(),
                                    { { TimePosition::fromUnits (start), TimePosition::fromUnits (start + 1.0) }, {} });
            return track->insertClipWithState (v);
        }

        // Muting is asynchronous: give a muter the chance to run.
        void settle()   { quellmark::testing::runDispatchLoopFor (50); }

        quellmark::testing::TestEdit test;
        juce::ReferenceCountedObjectPtr<AudioTrack> track;
        MidiCatcher catcher;
    };
}

TEST_F (TrackMuterTest, MutingAMidiClipSendsAllNotesOffOnEveryChannelOnce)
{
    auto* first = addClip (IDs::MIDICLIP, 0.0);
    auto* second = addClip (IDs::MIDICLIP, 2.0);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Both before the muter runs: one set of messages.
    first->state.setProperty (IDs::mute, true, nullptr);
    second->state.setProperty (IDs::mute, true, nullptr);

    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([this] { return catcher.size() >= 16; }));
    settle();
    ASSERT_EQ (catcher.size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        const auto& m = catcher.messages.getReference (i);
        EXPECT_TRUE (m.isAllNotesOff());
        EXPECT_EQ (m.getChannel(), i + 1);
        EXPECT_EQ (m.getTimeStamp(), 0.0);
    }

    // The muter has gone, so a later mute sends again.
    first->state.setProperty (IDs::mute, false, nullptr);
    first->state.setProperty (IDs::mute, true, nullptr);
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([this] { return catcher.size() == 32; }));
}

TEST_F (TrackMuterTest, SendsNothingForOtherChanges)
{
    auto* midi = addClip (IDs::MIDICLIP, 0.0);
    auto* keepsProcessing = addClip (IDs::MIDICLIP, 2.0);
    auto* step = addClip (IDs::STEPCLIP, 4.0);
    ASSERT_TRUE (midi != nullptr && keepsProcessing != nullptr && step != nullptr);

    keepsProcessing->state.setProperty (IDs::processMidiWhenMuted, true, nullptr);
    keepsProcessing->state.setProperty (IDs::mute, true, nullptr);
    step->state.setProperty (IDs::mute, true, nullptr);
    midi->state.setProperty (IDs::mute, false, nullptr);
    midi->state.setProperty (IDs::name, "Renamed", nullptr);

    settle();
    EXPECT_EQ (catcher.size(), 0);
}
