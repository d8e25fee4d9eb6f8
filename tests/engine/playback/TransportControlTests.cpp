#include "engine/model/edit/ActiveEditList.h"
#include "engine/playback/TransportControl.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;
using quellmark::testing::TestEngine;
using quellmark::testing::runDispatchLoopUntil;

TEST (TransportControl, PlaybackCountsAsPlayingUntilItStops)
{
    TestEngine test;
    auto edit = test.createEdit();
    auto& count = test.engine.getActiveEdits().playingTransportCount;
    const int before = count.load();

    auto& transport = edit->getTransport();
    transport.performPlay();
    transport.performPlay();
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (count.load(), before + 1);

    transport.stop (false, false);
    EXPECT_EQ (count.load(), before);

    transport.performPlay();
    edit.reset();
    EXPECT_EQ (count.load(), before);
}

TEST (TransportControl, ARequestedPurgeDeletesOrphanedRendersOnceTheTransportIsIdle)
{
    TestEngine test;
    auto edit = test.createEdit();
    auto& transport = edit->getTransport();

    const auto orphan = edit->getTempDirectory (true)
                          .getChildFile (juce::String (TemporaryFileManager::clipFilePrefix) + "0_987654_1234.wav");
    ASSERT_TRUE (orphan.replaceWithText ("x"));

    transport.requestFilePurge();
    EXPECT_TRUE (transport.isFilePurgeRequested());
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return ! orphan.exists(); }));
    EXPECT_FALSE (transport.isFilePurgeRequested());
}
