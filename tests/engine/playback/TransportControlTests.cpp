#include "engine/playback/TransportControl.h"
#include "tests/engine/model/edit/EditTestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

TEST (TransportControlTests, LivesOnTheTransportTreeAndKeepsTimesWithinTheEditLimits)
{
    quellmark::testing::EditTestEngine testEngine;
    auto edit = testEngine.createEdit();
    auto& transport = edit->getTransport();
    EXPECT_EQ (transport.state, edit->state.getChildWithName (IDs::TRANSPORT));

    transport.setLoopRange (TimeRange::between (TimePosition::fromUnits (200000.0), TimePosition::fromUnits (-5.0)));
    EXPECT_EQ (transport.getLoopRange().getStart().inUnits(), 0.0);
    EXPECT_EQ (transport.getLoopRange().getEnd().inUnits(), Edit::maximumLengthSeconds);

    // Loop points written the other way round still read with the smaller as start.
    transport.state.setProperty (IDs::loopPoint1, 8.0, nullptr);
    transport.state.setProperty (IDs::loopPoint2, 2.0, nullptr);
    EXPECT_EQ (transport.getLoopRange().getStart().inUnits(), 2.0);
    EXPECT_EQ (transport.getLoopRange().getEnd().inUnits(), 8.0);

    transport.setPosition (TimePosition::fromUnits (-1.0));
    EXPECT_EQ (transport.getPosition().inUnits(), 0.0);
    transport.setPosition (TimePosition::fromUnits (12.5));
    EXPECT_EQ ((double) transport.state[IDs::position], 12.5);
}

TEST (TransportControlTests, StopWritesItsChoicesThenClearsPlaying)
{
    quellmark::testing::EditTestEngine testEngine;
    auto edit = testEngine.createEdit();
    auto& transport = edit->getTransport();
    transport.state.setProperty (IDs::playing, true, nullptr);
    EXPECT_TRUE (transport.isPlaying());

    transport.stop (true, false, false, true);

    EXPECT_FALSE (transport.isPlaying());
    EXPECT_TRUE ((bool) transport.state[IDs::discardRecordings]);
    EXPECT_FALSE ((bool) transport.state[IDs::clearDevices]);
    EXPECT_FALSE ((bool) transport.state[IDs::canSendMMCStop]);
    EXPECT_TRUE ((bool) transport.state[IDs::invertReturnToStartPosSelection]);
}
