#include "engine/utilities/RunOnMessageThread.h"
#include "tests/common/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quellmark::engine;

TEST (RunOnMessageThreadTests, RunsAtOnceOnTheMessageThread)
{
    bool ran = false;
    EXPECT_TRUE (runOnMessageThreadAndWait ([&] { ran = true; }));
    EXPECT_TRUE (ran);
}

TEST (RunOnMessageThreadTests, AnotherThreadWaitsUntilTheMessageThreadHasRunIt)
{
    std::atomic<bool> ranOnMessageThread { false }, callerSawIt { false }, finished { false };

    std::thread caller ([&]
                        {
                            runOnMessageThreadAndWait ([&]
                                                       {
                                                           ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                                       });
                            callerSawIt = ranOnMessageThread.load();
                            finished = true;
                        });

    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return finished.load(); }));
    caller.join();

    EXPECT_TRUE (ranOnMessageThread);
    EXPECT_TRUE (callerSawIt);
}
