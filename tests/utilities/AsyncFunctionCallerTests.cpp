#include "utilities/AsyncFunctionCaller.h"
#include "tests/common/TestHelpers.h"

#include <gtest/gtest.h>

using quellmark_utilities::AsyncFunctionCaller;

TEST (AsyncFunctionCaller, RequestsCoalesceAndUnknownIdsAreIgnored)
{
    AsyncFunctionCaller caller;
    int first = 0, second = 0;
    caller.addFunction (1, [&] { ++first; });
    caller.addFunction (2, [&] { ++second; });

    caller.updateAsync (1);
    caller.updateAsync (1);
    caller.updateAsync (7);
    EXPECT_TRUE (caller.isPending (1));
    EXPECT_FALSE (caller.isPending (2));

    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return first > 0; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 0);
    EXPECT_FALSE (caller.isPending (1));
}

TEST (AsyncFunctionCaller, APendingFunctionRunsAtOnceOnRequestAndNotAgain)
{
    AsyncFunctionCaller caller;
    int calls = 0;
    caller.addFunction (0, [&] { ++calls; });

    caller.runIfPending (0);
    EXPECT_EQ (calls, 0);

    caller.updateAsync (0);
    caller.runIfPending (0);
    EXPECT_EQ (calls, 1);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (calls, 1);
}

TEST (AsyncFunctionCaller, DestroyingItCancelsWhatIsPending)
{
    int calls = 0;
    {
        AsyncFunctionCaller caller;
        caller.addFunction (3, [&] { ++calls; });
        caller.updateAsync (3);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (calls, 0);
}
