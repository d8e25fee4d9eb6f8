#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/TempoTrack.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

TEST (PitchSequenceTests, PointsInForceByTimeAndBeat)
{
    quellmark::testing::TestEngine env;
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

namespace
{
    BeatPosition beat (double b)    { return BeatPosition::fromUnits (b); }
}

TEST (PitchSequenceTests, MovingKeepsOrderClampsAndSnaps)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto& pitches = edit->getPitchSequence();

    auto* first = pitches.getPitches().getFirst();
    auto* second = pitches.insertPitchAtBeat (beat (8.0), 67);

    // The first point never moves.
    pitches.movePitchStart (*first, BeatDuration::fromUnits (3.0), false);
    EXPECT_EQ (first->startBeat.get(), beat (0.0));

    // Clamped to beat 0, and an equal beat keeps it behind the first point.
    pitches.movePitchStart (*second, BeatDuration::fromUnits (-10.0), false);
    EXPECT_EQ (second->startBeat.get(), beat (0.0));
    EXPECT_EQ (pitches.indexOfPitch (second), 1);

    // Snapping rounds halves to the even neighbour.
    pitches.movePitchStart (*second, BeatDuration::fromUnits (2.5), true);
    EXPECT_EQ (second->startBeat.get(), beat (2.0));
    pitches.movePitchStart (*second, BeatDuration::fromUnits (1.5), true);
    EXPECT_EQ (second->startBeat.get(), beat (4.0));
}

TEST (PitchSequenceTests, NamesPositionsAndRemoval)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto& pitches = edit->getPitchSequence();
    auto* first = pitches.getPitches().getFirst();

    EXPECT_EQ (first->getName(), "C");
    EXPECT_EQ (first->getTrack(), (Track*) edit->getTempoTrack());

    auto* second = pitches.insertPitchAtBeat (beat (8.0), 61);
    EXPECT_EQ (second->getName(), "C#");
    second->accidentalsSharp = false;
    EXPECT_EQ (second->getName(), "Db");

    // 120 bpm: the first point reaches to the second at 4 s; the last lasts one second.
    EXPECT_EQ (first->getPosition().time, TimeRange (TimePosition(), TimePosition::fromUnits (4.0)));
    EXPECT_EQ (second->getPosition().time, TimeRange (TimePosition::fromUnits (4.0), TimePosition::fromUnits (5.0)));

    second->removeFromEdit();
    ASSERT_EQ (pitches.getNumPitches(), 1);
    first->removeFromEdit();
    EXPECT_EQ (pitches.getNumPitches(), 1);
}

TEST (PitchSequenceTests, TempoMapCarriesTheKeys)
{
    quellmark::testing::TestEngine env;
    auto edit = env.createEdit();
    auto& pitches = edit->getPitchSequence();
    auto& tempo = edit->getTempoSequence();

    pitches.insertPitchAtBeat (beat (8.0), 67)->scale = 2;

    auto keyAt = [&] (double seconds)
    {
        const auto& map = tempo.getTempoSections();
        return map[(size_t) map.indexOfSectionAt (TimePosition::fromUnits (seconds))].key;
    };

    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return keyAt (4.5).pitch == 67; }));
    EXPECT_EQ (keyAt (4.5).scale, 2);
    EXPECT_EQ (keyAt (1.0).pitch, 60);

    // Moving a point without changing the order still reaches the map.
    pitches.movePitchStart (*pitches.getPitches()[1], BeatDuration::fromUnits (-4.0), false);
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return keyAt (2.5).pitch == 67; }));
}
