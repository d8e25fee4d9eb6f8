#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/model/tracks/AutomationTrack.h"
#include "engine/model/tracks/ChordTrack.h"
#include "engine/model/tracks/TempoTrack.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    BeatPosition beat (double b)        { return BeatPosition::fromUnits (b); }
    TimePosition at (double s)          { return TimePosition::fromUnits (s); }
}

TEST (FixedTrackTests, InsertingSpaceMovesTheGlobalPointsAfterIt)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto& tempo = edit->getTempoSequence();
    auto& pitches = edit->getPitchSequence();

    // 120 bpm: beat 20 is at 10 s, beat 19.9 just before it.
    tempo.insertTempo (beat (20.0), 120.0, 0.0f, nullptr);
    tempo.insertTempo (beat (19.9), 120.0, 0.0f, nullptr);
    tempo.addTimeSig (at (10.0), nullptr);
    auto* pitchAfter = pitches.insertPitchAtBeat (beat (24.0), 67);
    auto* pitchBefore = pitches.insertPitchAtBeat (beat (12.0), 62);

    edit->getTempoTrack()->insertSpaceIntoTrack (at (10.0), TimeDuration::fromUnits (2.0));

    EXPECT_EQ (tempo.getTempo (0)->startBeat.get(), beat (0.0));
    EXPECT_EQ (tempo.getTempo (1)->startBeat.get(), beat (19.9));
    EXPECT_EQ (tempo.getTempo (2)->startBeat.get(), beat (24.0));
    EXPECT_EQ (tempo.getTimeSig (0)->startBeat.get(), beat (0.0));
    EXPECT_EQ (tempo.getTimeSig (1)->startBeat.get(), beat (24.0));
    EXPECT_EQ (pitches.getPitches().getFirst()->startBeat.get(), beat (0.0));
    EXPECT_EQ (pitchBefore->startBeat.get(), beat (12.0));
    EXPECT_EQ (pitchAfter->startBeat.get(), beat (28.0));

    // After every point nothing moves.
    edit->getTempoTrack()->insertSpaceIntoTrack (at (100.0), TimeDuration::fromUnits (2.0));
    EXPECT_EQ (tempo.getTempo (2)->startBeat.get(), beat (24.0));
    EXPECT_EQ (pitchAfter->startBeat.get(), beat (28.0));
}

TEST (FixedTrackTests, TempoTrackListsTimeSignatureBeforePitchAtOneTime)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto* track = edit->getTempoTrack();

    auto* pitch = edit->getPitchSequence().insertPitchAtBeat (beat (16.0), 64);   // bar 5 in 4/4
    auto timeSig = edit->getTempoSequence().addTimeSig (at (8.0), nullptr);

    ASSERT_EQ (track->getNumTrackItems(), 4);
    const auto items = track->getTrackItems();
    EXPECT_EQ (items[2], (TrackItem*) timeSig.get());
    EXPECT_EQ (items[3], (TrackItem*) pitch);
    EXPECT_EQ (track->indexOfTrackItem (pitch), 3);
}

TEST (FixedTrackTests, ChordOverlapWarning)
{
    struct Case { double aStart, aEnd, bStart, bEnd; bool warns; };

    for (auto c : { Case { 0.0, 4.0, 4.0, 8.0, false },
                    Case { 0.0, 4.0, 3.9, 8.0, true },
                    Case { 0.0, 4.0001, 4.0, 8.0, false },
                    Case { 1.0, 2.0, 0.0, 8.0, true } })
    {
        quellmark::testing::TestEngine env;
        auto edit = env.createEdit();
        auto* track = edit->getChordTrack();
        track->insertNewClip (TrackItem::Type::chord, { at (c.aStart), at (c.aEnd) }, nullptr);
        track->insertNewClip (TrackItem::Type::chord, { at (c.bStart), at (c.bEnd) }, nullptr);

        EXPECT_EQ (track->getOverlapWarning().isNotEmpty(), c.warns) << c.aStart << "-" << c.aEnd << " " << c.bStart << "-" << c.bEnd;
    }
}

TEST (FixedTrackTests, AutomationTrackWithoutParameter)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    AutomationTrack track (*edit, juce::ValueTree (IDs::AUTOMATIONTRACK));

    EXPECT_TRUE (track.getName().isEmpty());
    EXPECT_EQ (track.getSelectableDescription(), TRANS ("Automation"));
}
