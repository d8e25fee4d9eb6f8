#include <gtest/gtest.h>

#include "engine/utilities/BackgroundJobManager.h"
#include "tests/common/TestHelpers.h"

#include <cmath>
#include <functional>
#include <thread>

namespace quellmark::engine
{
namespace
{
    using quellmark::testing::runDispatchLoopUntil;

    // Polls that reached a job whose destructor had begun; must stay 0.
    std::atomic<int> pollsOfDyingJobs { 0 };

    /** A job whose progress the test sets; it runs until asked to stop or released.
        Like every job it leaves its manager first thing in its destructor. */
    struct TestJob  : public ThreadPoolJobWithProgress
    {
        TestJob (const juce::String& name, float initialProgress = 0.0f, bool canBeCancelled = false,
                 std::atomic<bool>* destroyedFlag = nullptr)
            : ThreadPoolJobWithProgress (name), progress (initialProgress),
              cancellable (canBeCancelled), destroyed (destroyedFlag)
        {
        }

        ~TestJob() override
        {
            leaveJobManager();
            beingDestroyed = true;

            if (whileBeingDestroyed)
                whileBeingDestroyed();

            if (destroyed != nullptr)
                *destroyed = true;
        }

        float getCurrentTaskProgress() final
        {
            if (beingDestroyed)
                ++pollsOfDyingJobs;

            ++polls;
            polled.signal();
            return progress;
        }

        bool canCancel() override                   { return cancellable; }

        JobStatus runJob() override
        {
            started.signal();

            // A job with a lifetime works that long, in step with nothing else.
            if (lifetimeMs > 0)
            {
                release.wait (lifetimeMs);
                return jobHasFinished;
            }

            while (! release.wait (5))
                if (honoursStop && shouldExit())
                    break;

            return jobHasFinished;
        }

        std::atomic<float> progress;
        const bool cancellable;
        std::atomic<bool>* destroyed;
        bool honoursStop = true;
        int lifetimeMs = 0;
        juce::WaitableEvent started, release, polled;
        std::atomic<int> polls { 0 };
        std::atomic<bool> beingDestroyed { false };
        std::function<void()> whileBeingDestroyed;
    };

    struct CountingListener  : public BackgroundJobManager::Listener
    {
        void backgroundJobsChanged() override   { ++calls; }
        int calls = 0;
    };
}

TEST (BackgroundJobManager, startsIdleAndGivesEmptyInfoForBadIndexes)
{
    BackgroundJobManager manager;
    EXPECT_FLOAT_EQ (manager.getTotalProgress(), 1.0f);
    EXPECT_EQ (manager.getNumJobs(), 0);

    TestJob a ("a"), b ("b"), c ("c");

    for (auto* job : { &a, &b, &c })
        manager.addJob (job);

    for (int index : { -1, 3, 5 })
    {
        auto info = manager.getJobInfo (index);
        EXPECT_TRUE (info.name.isEmpty());
        EXPECT_EQ (info.progress, 0.0f);
        EXPECT_EQ (info.jobID, -1);
        EXPECT_FALSE (info.canCancel);
    }
}

TEST (BackgroundJobManager, listsJobsWithNameIdsAndCancelFlagUntilTheyAreDestroyed)
{
    BackgroundJobManager manager;
    CountingListener listener;
    manager.addListener (&listener);

    auto first = std::make_unique<TestJob> ("Rendering", 0.25f, true);
    TestJob second ("Scanning", 0.5f, false);
    manager.addJob (first.get());
    manager.addJob (&second);

    ASSERT_EQ (manager.getNumJobs(), 2);
    auto info = manager.getJobInfo (0);
    EXPECT_EQ (info.name, "Rendering");
    EXPECT_FLOAT_EQ (info.progress, 0.25f);
    EXPECT_EQ (info.jobID, 1);
    EXPECT_TRUE (info.canCancel);
    EXPECT_EQ (manager.getJobInfo (1).jobID, 2);
    EXPECT_FALSE (manager.getJobInfo (1).canCancel);

    // Listeners hear about changes on the message thread, not inside the call.
    EXPECT_EQ (listener.calls, 0);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return listener.calls > 0; }));

    listener.calls = 0;
    first.reset();
    EXPECT_EQ (manager.getNumJobs(), 1);
    EXPECT_EQ (manager.getJobInfo (0).name, "Scanning");
    EXPECT_EQ (listener.calls, 0);
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return listener.calls > 0; }));

    manager.removeListener (&listener);
}

TEST (BackgroundJobManager, totalProgressFallsAtOnceAndRisesByHalfTheDistancePerTick)
{
    BackgroundJobManager manager;
    auto slow = std::make_unique<TestJob> ("slow");
    auto fast = std::make_unique<TestJob> ("fast");
    manager.addJob (slow.get());
    manager.addJob (fast.get());

    // A fall from 1.0 is immediate: the first tick sets the total to the average.
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return manager.getTotalProgress() == 0.0f; }));

    slow->progress = 0.2f;
    fast->progress = 0.6f;

    // Every value seen on the way up is 0.4 - 0.4 / 2^k: half the distance per tick.
    juce::Array<float> seen;
    ASSERT_TRUE (runDispatchLoopUntil ([&]
    {
        auto total = manager.getTotalProgress();

        if (seen.isEmpty() || seen.getLast() != total)
            seen.add (total);

        return total > 0.399f;
    }));

    EXPECT_GE (seen.size(), 4);
    const double average = 0.4f;

    for (auto value : seen)
    {
        if (value == 0.0f)
            continue;

        auto halvings = std::log2 (average / (average - (double) value));
        EXPECT_NEAR (halvings, std::round (halvings), 1.0e-3) << value;
    }

    // When the faster job goes, the total drops straight to the remaining job's progress.
    fast.reset();
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return manager.getTotalProgress() < 0.39f; }));
    EXPECT_FLOAT_EQ (manager.getTotalProgress(), 0.2f);

    // Progress above 1 is not clamped and ends the polling.
    slow->progress = 1.5f;
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return manager.getTotalProgress() >= 1.0f; }));
}

TEST (BackgroundJobManager, stopJobSignalsTheJobWhateverItsCancelFlag)
{
    BackgroundJobManager manager;
    TestJob cancellable ("a", 0.0f, true), notCancellable ("b", 0.0f, false);
    manager.addJob (&cancellable);
    manager.addJob (&notCancellable);

    manager.stopJob (manager.getJobInfo (1).jobID);
    EXPECT_TRUE (notCancellable.shouldExit());
    EXPECT_FALSE (cancellable.shouldExit());

    manager.stopJob (12345);
    EXPECT_FALSE (cancellable.shouldExit());
}

TEST (BackgroundJobManager, aCancelledPoolJobFinishesAndLeavesTheList)
{
    BackgroundJobManager manager;
    std::atomic<bool> destroyed { false };
    auto* job = std::make_unique<TestJob> ("cancel me", 0.0f, true, &destroyed).release(); // the pool deletes it
    manager.addJob (job);
    manager.pool.addJob (job, true);
    ASSERT_TRUE (job->started.wait (5000));

    manager.stopJob (manager.getJobInfo (0).jobID);

    EXPECT_TRUE (runDispatchLoopUntil ([&] { return destroyed.load() && manager.getNumJobs() == 0; }));
}

TEST (BackgroundJobManager, destroyingTheManagerNeverFreesWhatAStuckJobStillUses)
{
    std::atomic<bool> destroyed { false };
    TestJob* job = nullptr;

    {
        BackgroundJobManager manager (50);
        job = std::make_unique<TestJob> ("stuck", 0.0f, false, &destroyed).release(); // the pool deletes it
        job->honoursStop = false;
        manager.addJob (job);
        manager.pool.addJob (job, true);
        ASSERT_TRUE (job->started.wait (5000));
    }

    // The manager is gone but the job still runs on a live pool thread; once it is
    // released it finishes, is deleted by its pool and takes itself off the list.
    EXPECT_FALSE (destroyed.load());
    job->release.signal();
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return destroyed.load(); }));
}

TEST (BackgroundJobManager, aJobIsNeverPolledOnceItsDestructionHasBegun)
{
    BackgroundJobManager manager;
    TestJob keeper ("keeper"); // its progress of 0 keeps the timer polling
    manager.addJob (&keeper);
    pollsOfDyingJobs = 0;

    auto dying = std::make_unique<TestJob> ("dying");
    manager.addJob (dying.get());
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return dying->polls > 0; }));

    // The destructor runs on another thread and lasts several ticks of the timer.
    dying->whileBeingDestroyed = [&keeper]
    {
        for (int tick = 0; tick < 3; ++tick)
            keeper.polled.wait (2000);
    };

    std::atomic<bool> destroyed { false };
    std::thread destroyer ([&] { dying.reset(); destroyed = true; });
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return destroyed.load(); }));
    destroyer.join();

    EXPECT_EQ (pollsOfDyingJobs.load(), 0);
    EXPECT_EQ (manager.getNumJobs(), 1);
}

// Pool threads delete jobs that finish at random moments while the message thread's
// timer polls them; nothing but the manager orders the polls and the deletions.
TEST (BackgroundJobManager, StressJobsDeletedByThePoolWhileTheTimerPolls)
{
    BackgroundJobManager manager;
    TestJob keeper ("keeper"); // its progress of 0 keeps the timer polling
    manager.addJob (&keeper);
    pollsOfDyingJobs = 0;

    constexpr int numRounds = 12, batchSize = BackgroundJobManager::numPoolThreads;
    std::atomic<int> finished { 0 };
    std::atomic<bool> feederDone { false };

    std::thread feeder ([&]
    {
        juce::Random random (0x5eed);

        for (int round = 0; round < numRounds; ++round)
        {
            for (int i = 0; i < batchSize; ++i)
            {
                auto* job = std::make_unique<TestJob> ("short", 0.5f).release(); // the pool deletes it
                job->lifetimeMs = 20 + random.nextInt (80);
                job->whileBeingDestroyed = [&finished] { ++finished; };
                manager.addJob (job);
                manager.pool.addJob (job, true);
            }

            const auto deadline = juce::Time::getMillisecondCounter() + 5000;

            while (finished < (round + 1) * batchSize && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::yield();
        }

        feederDone = true;
    });

    EXPECT_TRUE (runDispatchLoopUntil ([&] { return feederDone.load(); }, 30000));
    feeder.join();

    EXPECT_EQ (finished.load(), numRounds * batchSize);
    EXPECT_EQ (pollsOfDyingJobs.load(), 0);
    EXPECT_EQ (manager.getNumJobs(), 1);
}

} // namespace quellmark::engine
