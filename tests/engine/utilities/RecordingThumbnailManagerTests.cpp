#include "engine/utilities/RecordingThumbnailManager.h"

#include "engine/utilities/Engine.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;


TEST (RecordingThumbnailManager, SharesOneThumbnailPerFileWhileItIsUsed)
{
    quellmark::testing::TestEngine testEngine;
    auto& engine = testEngine.engine;
    auto& manager = engine.getRecordingThumbnailManager();
    auto folder = quellmark::testing::createTemporaryFolder();

    auto a = manager.getThumbnailFor (folder.getChildFile ("take1.wav"));
    auto b = manager.getThumbnailFor (folder.getChildFile ("take1.wav"));
    auto c = manager.getThumbnailFor (folder.getChildFile ("take2.wav"));

    EXPECT_EQ (a, b);
    EXPECT_NE (a, c);
    ASSERT_NE (a->thumb, nullptr);
    EXPECT_EQ (a->hash, folder.getChildFile ("take1.wav").getFullPathName().hashCode64());

    // Once every reference has gone, the next request makes a fresh one.
    auto* first = a.get();
    a = nullptr;
    EXPECT_EQ (b.get(), first);
    b = nullptr;
    c = nullptr;

    auto fresh = manager.getThumbnailFor (folder.getChildFile ("take1.wav"));
    EXPECT_EQ (fresh->getReferenceCount(), 1);
}
