#include "engine/model/edit/PitchSequence.h"
#include "tests/engine/model/edit/EditTestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

TEST (PitchSequenceTests, PointsInForceByTimeAndBeat)
{
    quellmark::testing::EditTestEngine env;
    auto edit = env.createEdit();
    auto& pitches = edit->getPitchSequence();

    ASSERT_EQ (pitches.getPitches().size(), 1);
    auto* first = pitches.getPitchAtBeat (BeatPosition::fromUnits (100.0));
    EXPECT_EQ (first->pitch.get(), 60);
    EXPECT_TRUE (first->accidentalsSharp.get());
    EXPECT_EQ (first->scale.get(), 0);

    auto* second = pitches.insertPitchAtBeat (BeatPosition::fromUnits (8.0), 62);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (pitches.insertPitchAtBeat (BeatPosition::fromUnits (8.0), 200), second);
    EXPECT_EQ (second->pitch.get(), 127);

    EXPECT_EQ (pitches.getPitchAtBeat (BeatPosition::fromUnits (7.9)), first);
    EXPECT_EQ (pitches.getPitchAtBeat (BeatPosition::fromUnits (8.0)), second);
    EXPECT_EQ (pitches.getPitchAt (TimePosition::fromUnits (3.9)), first);     // 120 bpm: beat 8 is at 4 s
    EXPECT_EQ (pitches.getPitchAt (TimePosition::fromUnits (4.0)), second);

    // A point inserted without a pitch takes the one in force.
    auto* third = pitches.insertPitchAtBeat (BeatPosition::fromUnits (4.0), -1);
    EXPECT_EQ (third->pitch.get(), 60);
    EXPECT_EQ (pitches.getPitches().indexOf (third), 1);

    second->setPitch (-5);
    EXPECT_EQ (second->pitch.get(), 0);
}
