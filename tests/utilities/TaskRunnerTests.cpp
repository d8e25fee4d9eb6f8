#include <gtest/gtest.h>

#include "tests/common/TestHelpers.h"
#include "utilities/TaskRunner.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using quellmark_utilities::TaskRunner;

TEST (TaskRunner, TasksFromSeveralThreadsRunOnceEachInTheOrderTheyWereAdded)
{
    TaskRunner runner;

    juce::CriticalSection lock;
    std::vector<int> added, ran;
    std::atomic<int> running { 0 }, maxRunning { 0 };
    juce::WaitableEvent allDone;
    constexpr int tasksPerThread = 20, numThreads = 3;

    auto addFrom = [&] (int thread)
    {
        for (int i = 0; i < tasksPerThread; ++i)
        {
            const int id = thread * 100 + i;

            // Recording and adding under one lock fixes the order of addition.
            const juce::ScopedLock sl (lock);
            added.push_back (id);

            runner.addTask ([&, id]
            {
                maxRunning = std::max (maxRunning.load(), ++running);
                juce::Thread::yield();

                {
                    const juce::ScopedLock sl2 (lock);
                    ran.push_back (id);

                    if ((int) ran.size() == tasksPerThread * numThreads)
                        allDone.signal();
                }

                --running;
            });
        }
    };

    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (addFrom, t);

    for (auto& t : threads)
        t.join();

    ASSERT_TRUE (allDone.wait (10000));

    const juce::ScopedLock sl (lock);
    EXPECT_EQ (ran, added);
    EXPECT_EQ (maxRunning.load(), 1);
}

TEST (TaskRunner, ATaskAddedWhileIdleStillRuns)
{
    TaskRunner runner;
    juce::WaitableEvent first, second;

    runner.addTask ([&] { first.signal(); });
    ASSERT_TRUE (first.wait (5000));

    // The thread is now asleep on an empty queue.
    runner.addTask ([&] { second.signal(); });
    EXPECT_TRUE (second.wait (5000));
}

TEST (TaskRunner, DestroyingTheRunnerDropsTheQueuedTasks)
{
    auto runner = std::make_unique<TaskRunner>();
    juce::WaitableEvent started;
    std::atomic<int> numRun { 0 };

    runner->addTask ([&]
    {
        started.signal();

        while (! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);

        ++numRun;
    });

    for (int i = 0; i < 5; ++i)
        runner->addTask ([&] { ++numRun; });

    ASSERT_TRUE (started.wait (5000));
    runner.reset();

    EXPECT_EQ (numRun.load(), 1);
}
