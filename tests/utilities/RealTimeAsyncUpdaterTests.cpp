#include <gtest/gtest.h>
#include "tests/common/TestHelpers.h"
#include "utilities/RealTimeAsyncUpdater.h"
#include "utilities/RealTimeThreadMarker.h"

#include <filesystem>
#include <map>
#include <thread>

using namespace quellmark_utilities;
using quellmark::testing::runDispatchLoopUntil;
using quellmark::testing::runDispatchLoopFor;

namespace
{
    struct CallLog
    {
        std::vector<juce::String> calls;
        int numCallsOffMessageThread = 0;
    };

    struct NamedUpdater  : RealTimeAsyncUpdater
    {
        NamedUpdater (juce::String nameToUse, CallLog& logToUse)
            : name (std::move (nameToUse)), log (logToUse) {}

        void handleAsyncUpdate() override
        {
            if (! juce::MessageManager::existsAndIsCurrentThread())
                ++log.numCallsOffMessageThread;

            log.calls.push_back (name);

            // A copy, because the callback may delete this updater.
            if (auto callback = onUpdate)
                callback();
        }

        juce::String name;
        CallLog& log;
        std::function<void()> onUpdate;
    };

    using Updaters = std::map<juce::String, std::unique_ptr<NamedUpdater>>;

    Updaters makeUpdaters (CallLog& log, std::initializer_list<const char*> names)
    {
        Updaters updaters;

        for (auto* n : names)
            updaters[n] = std::make_unique<NamedUpdater> (n, log);

        return updaters;
    }

    int countThreadsOfThisProcess()
    {
        namespace fs = std::filesystem;
        return (int) std::distance (fs::directory_iterator ("/proc/self/task"), fs::directory_iterator());
    }
}

TEST (RealTimeAsyncUpdater, EveryTriggerFromAWorkerGetsOneCallbackOnTheMessageThread)
{
    CallLog log;
    NamedUpdater updater ("u", log);
    juce::WaitableEvent delivered;
    updater.onUpdate = [&] { delivered.signal(); };

    constexpr int numTriggers = 10000;
    std::atomic<bool> finished { false }, timedOut { false };

    std::thread worker ([&]
    {
        const RealTimeThreadMarker::ScopedSection realTime;

        for (int i = 0; i < numTriggers && ! timedOut; ++i)
        {
            updater.triggerAsyncUpdate();
            timedOut = ! delivered.wait (10000);
        }

        finished = true;
    });

    runDispatchLoopUntil ([&] { return finished.load(); }, 300000);
    timedOut = ! finished;
    worker.join();
    runDispatchLoopFor (20);

    EXPECT_FALSE (timedOut);
    EXPECT_EQ ((int) log.calls.size(), numTriggers);
    EXPECT_EQ (log.numCallsOffMessageThread, 0);
}

TEST (RealTimeAsyncUpdater, TriggersBeforeDeliveryCoalesceAndServeUpdatersInRegistrationOrder)
{
    CallLog log;
    auto updaters = makeUpdaters (log, { "a", "b", "c" });

    for (int i = 0; i < 100; ++i)
        for (auto* n : { "c", "a", "b" })
            updaters[n]->triggerAsyncUpdate();

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return log.calls.size() >= 3; }));
    runDispatchLoopFor (50);

    EXPECT_EQ (log.calls, (std::vector<juce::String> { "a", "b", "c" }));
}

TEST (RealTimeAsyncUpdater, DestroyingAnUpdaterDropsItsDueCallback)
{
    CallLog log;
    auto updaters = makeUpdaters (log, { "gone", "kept" });

    updaters["gone"]->triggerAsyncUpdate();
    updaters.erase ("gone");
    updaters["kept"]->triggerAsyncUpdate();

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! log.calls.empty(); }));
    EXPECT_EQ (log.calls, (std::vector<juce::String> { "kept" }));
}

// Callbacks may create and destroy updaters while the dispatcher is delivering;
// no due callback may be skipped and none may reach a destroyed updater.
TEST (RealTimeAsyncUpdater, CallbacksMayCreateAndDestroyUpdatersDuringDelivery)
{
    struct Case
    {
        const char* description;
        std::function<void (Updaters&, CallLog&)> onUpdateOfA;
        std::vector<juce::String> expected;
    };

    const Case cases[] =
    {
        { "a deletes itself",           [] (Updaters& u, CallLog&) { u.erase ("a"); },                 { "0", "a", "b", "c" } },
        { "a deletes a due later one",  [] (Updaters& u, CallLog&) { u.erase ("c"); },                 { "0", "a", "b" } },
        { "a deletes an earlier one",   [] (Updaters& u, CallLog&) { u.erase ("0"); },                 { "0", "a", "b", "c" } },
        { "a deletes all",              [] (Updaters& u, CallLog&) { u.clear(); },                     { "0", "a" } },
        { "a creates and triggers d",   [] (Updaters& u, CallLog& log)
                                        {
                                            auto& d = u["d"];
                                            d = std::make_unique<NamedUpdater> ("d", log);
                                            d->triggerAsyncUpdate();
                                        },                                                      { "0", "a", "b", "c", "d" } },
    };

    for (auto& c : cases)
    {
        CallLog log;
        auto updaters = makeUpdaters (log, { "0", "a", "b", "c" });
        updaters["a"]->onUpdate = [&updaters, &log, &c] { c.onUpdateOfA (updaters, log); };

        for (auto& [name, updater] : updaters)
            updater->triggerAsyncUpdate();

        const auto& expected = c.expected;
        EXPECT_TRUE (runDispatchLoopUntil ([&] { return log.calls.size() >= expected.size(); })) << c.description;
        EXPECT_EQ (log.calls, expected) << c.description;
    }
}

TEST (RealTimeAsyncUpdater, TheLastUpdaterMayDeleteItselfInItsCallback)
{
    CallLog log;
    auto updaters = makeUpdaters (log, { "last" });
    updaters["last"]->onUpdate = [&updaters] { updaters.clear(); };
    updaters["last"]->triggerAsyncUpdate();

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return updaters.empty(); }));

    NamedUpdater next ("next", log);
    next.triggerAsyncUpdate();
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return log.calls.size() == 2; }));
}

#if JUCE_LINUX
TEST (RealTimeAsyncUpdater, OneDispatcherThreadLivesWhileAnyUpdaterDoes)
{
    runDispatchLoopFor (20);
    const auto baseline = countThreadsOfThisProcess();
    CallLog log;

    for (int round = 0; round < 2; ++round)
    {
        {
            auto updaters = makeUpdaters (log, { "a", "b", "c" });
            EXPECT_EQ (countThreadsOfThisProcess(), baseline + 1);

            updaters["b"]->triggerAsyncUpdate();
            EXPECT_TRUE (runDispatchLoopUntil ([&] { return log.calls.size() == (size_t) round + 1; }));
        }

        EXPECT_TRUE (runDispatchLoopUntil ([&] { return countThreadsOfThisProcess() == baseline; }));
    }
}
#endif

TEST (RealTimeThreadMarker, DepthIsPerThreadAndThreadsAreCountedWhileAlive)
{
    EXPECT_FALSE (RealTimeThreadMarker::isRealTimeThread());
    const auto countBefore = RealTimeThreadMarker::getNumThreadsWithDepth();

    {
        const RealTimeThreadMarker::ScopedSection outer;
        const RealTimeThreadMarker::ScopedSection inner;
        EXPECT_EQ (RealTimeThreadMarker::getDepth(), 2);

        int depthSeenByOtherThread = -1;
        std::thread ([&] { depthSeenByOtherThread = RealTimeThreadMarker::getDepth(); }).join();
        EXPECT_EQ (depthSeenByOtherThread, 0);
    }

    EXPECT_EQ (RealTimeThreadMarker::getDepth(), 0);

    std::vector<std::thread> workers;

    for (int i = 0; i < 3; ++i)
        workers.emplace_back ([] { const RealTimeThreadMarker::ScopedSection section; });

    for (auto& w : workers)
        w.join();

    // This thread touched its depth before counting; the workers have all ended.
    EXPECT_EQ (RealTimeThreadMarker::getNumThreadsWithDepth(), countBefore);
}
