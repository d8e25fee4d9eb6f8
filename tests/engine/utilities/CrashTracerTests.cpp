#include "engine/utilities/CrashTracer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace quellmark::engine;

namespace
{
    struct CapturingLogger : public juce::Logger
    {
        CapturingLogger()   { juce::Logger::setCurrentLogger (this); }
        ~CapturingLogger() override  { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override  { lines.add (message); }

        juce::StringArray lines;
    };

    // A thread that runs the tasks it is given one at a time, so that a test can place
    // records of another thread exactly where it wants them in the list.
    class TaskThread
    {
    public:
        TaskThread()  : thread ([this] { loop(); }) {}

        ~TaskThread()
        {
            run ([this] { scopes.clear(); quit = true; });
            thread.join();
        }

        void run (std::function<void()> task)
        {
            std::unique_lock<std::mutex> lock (mutex);
            pending = std::move (task);
            condition.notify_all();
            condition.wait (lock, [this] { return pending == nullptr; });
        }

        void push (const char* file, const char* function, int line, const char* plugin = nullptr)
        {
            run ([=, this] { scopes.push_back (std::make_unique<CrashTraceScope> (file, function, line, plugin)); });
        }

        juce::Thread::ThreadID getID()
        {
            juce::Thread::ThreadID id = nullptr;
            run ([&id] { id = juce::Thread::getCurrentThreadId(); });
            return id;
        }

    private:
        void loop()
        {
            std::unique_lock<std::mutex> lock (mutex);

            while (! quit)
            {
                condition.wait (lock, [this] { return pending != nullptr; });
                pending();
                pending = nullptr;
                condition.notify_all();
            }
        }

        std::vector<std::unique_ptr<CrashTraceScope>> scopes;
        std::mutex mutex;
        std::condition_variable condition;
        std::function<void()> pending;
        bool quit = false;
        std::thread thread;
    };

    juce::String streamText (std::function<void (juce::OutputStream&)> write)
    {
        juce::MemoryOutputStream out;
        write (out);
        return out.toString();
    }

    void throwingTracedFunction()
    {
        CRASH_TRACER
        throw std::runtime_error ("test");
    }
}

TEST (CrashTracer, NothingTracedGivesUnknownLocationAndABareReport)
{
    const auto me = juce::Thread::getCurrentThreadId();
    EXPECT_EQ (CrashTracer::getCrashLocation (me), "UnknownLocation");
    EXPECT_EQ (streamText ([me] (auto& out) { CrashTracer::writeCrashReport (out, me); }), "Crashed\r\n");

    {
        CRASH_TRACER
        const auto location = CrashTracer::getCrashLocation (me);
        EXPECT_TRUE (location.contains ("CrashTracerTests.cpp:")) << location;
        EXPECT_TRUE (location.contains ("TestBody")) << location;
    }

    EXPECT_ANY_THROW (throwingTracedFunction());
    EXPECT_EQ (CrashTracer::getCrashLocation (me), "UnknownLocation");
}

TEST (CrashTracer, DumpsGroupRecordsByThreadNewestFirst)
{
    TaskThread worker;
    const auto workerID = worker.getID();
    const auto me = juce::Thread::getCurrentThreadId();

    worker.push ("C:\\src\\engine\\Synth.cpp", "Synth::render", 10, "Pad Synth");
    const CrashTraceScope m1 ("C:\\src\\ui/Mixer.cpp", "Mixer::paint", 20, "Reverb");
    worker.push ("NoBackslash.cpp", "Worker::run", 11);
    const CrashTraceScope m2 ("C:\\src\\engine\\Edit.cpp", "Edit::save", 21, "Pad Synth");

    CapturingLogger logger;
    CrashTracer::dumpTracesToLog();

    const juce::StringArray expectedLog
    {
        "Thread 0:",
        "  ** Plugin crashed: Pad Synth",
        "  0: Edit.cpp:Edit::save:21",
        "  ** Plugin crashed: Reverb",
        "  1: ui/Mixer.cpp:Mixer::paint:20",
        "Thread 1:",
        "  0: NoBackslash.cpp:Worker::run:11",
        "  ** Plugin crashed: Pad Synth",
        "  1: Synth.cpp:Synth::render:10",
    };

    EXPECT_EQ (logger.lines, expectedLog);

    EXPECT_EQ (streamText ([=] (auto& out) { CrashTracer::dumpTraces (out, workerID); }),
               "Thread 0:\n"
               "  0: NoBackslash.cpp:Worker::run:11\n"
               "  ** Plugin crashed: Pad Synth\n"
               "  1: Synth.cpp:Synth::render:10\n");

    EXPECT_TRUE (streamText ([=] (auto& out) { CrashTracer::writeCrashReport (out, workerID); })
                    .startsWith ("Crashed\r\nThread 0:\n  0: NoBackslash.cpp"));

    EXPECT_EQ (CrashTracer::getCrashLocation (me), "Edit.cpp:Edit::save:21");
    EXPECT_EQ (CrashTracer::getCrashLocation (workerID), "NoBackslash.cpp:Worker::run:11");
    EXPECT_EQ (CrashTracer::findNewestPluginName (workerID), "Pad Synth");
    EXPECT_EQ (CrashTracer::findNewestPluginName (me), "Pad Synth");
    EXPECT_EQ (CrashTracer::getAllPluginNames(), juce::StringArray ({ "Pad Synth", "Reverb", "Pad Synth" }));

    // An address that isn't listed changes nothing.
    const int notARecord = 0;
    CrashTracer::removeTrace (reinterpret_cast<const CrashTraceScope*> (&notARecord));
    EXPECT_EQ (CrashTracer::getCrashLocation (me), "Edit.cpp:Edit::save:21");
}

TEST (CrashTracer, StorageGrowsAndShrinksInSteps)
{
    CrashTracer::setTraceListCapacity (0);
    ASSERT_EQ (CrashTracer::getTraceListCapacity(), 0);

    std::vector<std::unique_ptr<CrashTraceScope>> records;
    auto pushUntil = [&records] (int numRecords)
    {
        while ((int) records.size() < numRecords)
            records.push_back (std::make_unique<CrashTraceScope> ("a.cpp", "f", 1, nullptr));
    };

    auto popUntil = [&records] (int numRecords)
    {
        while ((int) records.size() > numRecords)
            records.pop_back();
    };

    const std::pair<int, int> growth[] = { { 1, 8 }, { 8, 8 }, { 9, 16 }, { 17, 32 }, { 33, 56 },
                                           { 57, 88 }, { 88, 88 }, { 89, 136 } };

    for (auto [numRecords, capacity] : growth)
    {
        pushUntil (numRecords);
        EXPECT_EQ (CrashTracer::getTraceListCapacity(), capacity) << numRecords << " records";
    }

    popUntil (68);
    EXPECT_EQ (CrashTracer::getTraceListCapacity(), 136);
    popUntil (67);
    EXPECT_EQ (CrashTracer::getTraceListCapacity(), 100);
    popUntil (0);
    EXPECT_EQ (CrashTracer::getTraceListCapacity(), 100);

    // Storage that never grew past 100 slots never shrinks.
    CrashTracer::setTraceListCapacity (0);
    pushUntil (88);
    EXPECT_EQ (CrashTracer::getTraceListCapacity(), 88);
    popUntil (0);
    EXPECT_EQ (CrashTracer::getTraceListCapacity(), 88);
}

TEST (CrashTracer, DumpsSeeAConsistentListWhileOtherThreadsPushAndPop)
{
    // Each worker keeps entering and leaving three nested records on lines 1, 2 and 3.
    // Whatever moment a dump catches, a thread with k records must show them as
    // 0 -> line k, 1 -> line k - 1 ... with no repeats or gaps.
    constexpr int numWorkers = 4;
    std::atomic<bool> stop { false };
    std::vector<std::thread> workers;

    for (int w = 0; w < numWorkers; ++w)
    {
        workers.emplace_back ([&stop]
        {
            while (! stop)
            {
                const CrashTraceScope outer ("w.cpp", "work", 1, nullptr);
                const CrashTraceScope middle ("w.cpp", "work", 2, nullptr);
                const CrashTraceScope inner ("w.cpp", "work", 3, nullptr);
            }
        });
    }

    int inconsistentDumps = 0;

    for (int dump = 0; dump < 2000 && inconsistentDumps == 0; ++dump)
    {
        CapturingLogger logger;
        CrashTracer::dumpTracesToLog();

        // Group the record lines by thread header.
        std::vector<juce::StringArray> threads;

        for (auto& line : logger.lines)
        {
            if (line.startsWith ("Thread "))
                threads.emplace_back();
            else if (! threads.empty())
                threads.back().add (line);
        }

        for (auto& records : threads)
        {
            const auto k = records.size();

            for (int n = 0; n < k; ++n)
                if (records[n] != "  " + juce::String (n) + ": w.cpp:work:" + juce::String (k - n))
                    ++inconsistentDumps;
        }
    }

    stop = true;

    for (auto& worker : workers)
        worker.join();

    EXPECT_EQ (inconsistentDumps, 0);
}
