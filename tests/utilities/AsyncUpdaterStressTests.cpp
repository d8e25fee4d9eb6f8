#include <gtest/gtest.h>
#include "tests/common/TestHelpers.h"
#include "utilities/AsyncFunctionCaller.h"
#include "utilities/RealTimeAsyncUpdater.h"
#include "utilities/RealTimeThreadMarker.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace quellmark_utilities;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    struct CountingUpdater  : public RealTimeAsyncUpdater
    {
        void handleAsyncUpdate() override
        {
            if (! juce::MessageManager::existsAndIsCurrentThread())
                ++callsOffMessageThread;

            ++calls;
        }

        std::atomic<int> calls { 0 }, callsOffMessageThread { 0 };
    };
}

// Real-time threads trigger a set of updaters while the message thread creates and
// destroys others, which come and go from the one shared dispatcher. No trigger may be
// lost: one made after an updater's last callback always brings another.
TEST (RealTimeAsyncUpdaterStress, TriggersFromManyThreadsWhileUpdatersComeAndGo)
{
    constexpr int numUpdaters = 8, numWorkers = 4, triggersPerWorker = 2000;

    std::vector<std::unique_ptr<CountingUpdater>> updaters;

    for (int i = 0; i < numUpdaters; ++i)
        updaters.push_back (std::make_unique<CountingUpdater>());

    std::atomic<int> workersLeft { numWorkers };
    std::vector<std::thread> workers;

    for (int w = 0; w < numWorkers; ++w)
    {
        workers.emplace_back ([&, w]
        {
            const RealTimeThreadMarker::ScopedSection realTime;
            juce::Random random (w + 1);

            for (int i = 0; i < triggersPerWorker; ++i)
            {
                updaters[(size_t) random.nextInt (numUpdaters)]->triggerAsyncUpdate();

                if (i % 64 == 0)
                    std::this_thread::yield();
            }

            --workersLeft;
        });
    }

    std::vector<std::unique_ptr<CountingUpdater>> transient;
    juce::Random random (42);

    EXPECT_TRUE (runDispatchLoopUntil ([&]
    {
        if (transient.size() > 4 || (! transient.empty() && random.nextBool()))
            transient.erase (transient.begin() + random.nextInt ((int) transient.size()));
        else
            transient.push_back (std::make_unique<CountingUpdater>());

        if (! transient.empty())
            transient[(size_t) random.nextInt ((int) transient.size())]->triggerAsyncUpdate();

        return workersLeft == 0;
    }, 60000));

    for (auto& w : workers)
        w.join();

    transient.clear();

    // A trigger after the last callback brings one more, from any thread.
    std::vector<int> before;

    for (auto& u : updaters)
        before.push_back (u->calls.load());

    std::thread ([&] { for (auto& u : updaters) u->triggerAsyncUpdate(); }).join();

    EXPECT_TRUE (runDispatchLoopUntil ([&]
    {
        for (size_t i = 0; i < updaters.size(); ++i)
            if (updaters[i]->calls.load() <= before[i])
                return false;

        return true;
    }));

    for (auto& u : updaters)
        EXPECT_EQ (u->callsOffMessageThread.load(), 0);
}

// Functions that request others and callers destroyed with requests pending: every
// request made before an update runs is served once, and a destroyed caller runs nothing.
TEST (AsyncFunctionCallerStress, RequestsFromFunctionsAndCallersDestroyedWhilePending)
{
    constexpr int numCallers = 16, numIds = 8;
    std::vector<std::unique_ptr<AsyncFunctionCaller>> callers;
    std::vector<std::vector<int>> runs ((size_t) numCallers, std::vector<int> ((size_t) numIds, 0));
    std::atomic<int> runsOfDestroyed { 0 };

    for (int c = 0; c < numCallers; ++c)
    {
        auto caller = std::make_unique<AsyncFunctionCaller>();
        auto* raw = caller.get();

        for (int id = 0; id < numIds; ++id)
        {
            raw->addFunction (id, [&runs, raw, c, id]
            {
                ++runs[(size_t) c][(size_t) id];

                // Each function asks for the next one once, from inside an update.
                if (id + 1 < numIds && runs[(size_t) c][(size_t) id] == 1)
                    raw->updateAsync (id + 1);
            });
        }

        callers.push_back (std::move (caller));
    }

    // Half the callers are destroyed with their first request still pending.
    for (auto& caller : callers)
        for (int i = 0; i < 3; ++i)
            caller->updateAsync (0);

    for (int c = 0; c < numCallers; c += 2)
    {
        callers[(size_t) c]->addFunction (0, [&runsOfDestroyed] { ++runsOfDestroyed; });
        callers[(size_t) c]->updateAsync (0);
        callers[(size_t) c].reset();
    }

    EXPECT_TRUE (runDispatchLoopUntil ([&]
    {
        for (int c = 1; c < numCallers; c += 2)
            if (runs[(size_t) c][numIds - 1] == 0)
                return false;

        return true;
    }));

    quellmark::testing::runDispatchLoopFor (20);

    for (int c = 1; c < numCallers; c += 2)
        for (int id = 0; id < numIds; ++id)
            EXPECT_EQ (runs[(size_t) c][(size_t) id], 1) << "caller " << c << ", id " << id;

    EXPECT_EQ (runsOfDestroyed.load(), 0);
}
