#include <gtest/gtest.h>

#include "tests/common/TestHelpers.h"
#include "utilities/FutureDeleter.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace
{
    using namespace quellmark_utilities;
    using quellmark::testing::runDispatchLoopUntil;

    juce::MemoryBlock makeData (size_t size)
    {
        juce::MemoryBlock block (size);

        for (size_t i = 0; i < size; ++i)
            block[i] = (char) (i * 7 + 3);

        return block;
    }

    /** Serves its data but cannot tell its length. */
    struct UnknownLengthStream  : public juce::MemoryInputStream
    {
        using juce::MemoryInputStream::MemoryInputStream;
        juce::int64 getTotalLength() override    { return -1; }
    };

    /** Claims a length no memory can hold. */
    struct HugeStream  : public juce::MemoryInputStream
    {
        HugeStream()  : juce::MemoryInputStream (nullptr, 0, false) {}
        juce::int64 getTotalLength() override    { return (juce::int64) 1 << 62; }
    };

    /** What the background read reported; filled on the task's thread. */
    struct ReadResult
    {
        juce::CriticalSection lock;
        std::vector<float> progress;
        std::optional<juce::MemoryBlock> data;
        std::atomic<bool> finished { false };

        std::function<void (juce::MemoryBlock)> completion()
        {
            return [this] (juce::MemoryBlock block)
            {
                const juce::ScopedLock sl (lock);
                data = std::move (block);
                finished = true;
            };
        }

        std::function<bool (float)> progressRecorder (bool keepGoing = true)
        {
            return [this, keepGoing] (float p)
            {
                const juce::ScopedLock sl (lock);
                progress.push_back (p);

                if (! keepGoing)
                    finished = true;

                return keepGoing;
            };
        }
    };

    bool allHandlesDropped()
    {
        auto* deleter = FutureDeleter::getInstance();
        return deleter != nullptr && deleter->getNumParkedTasks() == 0;
    }
}

TEST (FutureDeleter, BackgroundFunctionsRunAndTheirHandlesAreDroppedOnTheMessageThread)
{
    std::atomic<int> numRun { 0 };

    for (int i = 0; i < 4; ++i)
        launchInBackground ([&] { ++numRun; });

    EXPECT_TRUE (runDispatchLoopUntil ([&] { return numRun == 4 && allHandlesDropped(); }));
}

TEST (FutureDeleter, StreamIsReadWholeWithRisingProgress)
{
    const auto source = makeData (200000);
    ReadResult result;

    readStreamInBackground (std::make_unique<juce::MemoryInputStream> (source, false),
                            result.completion(), result.progressRecorder());

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return result.finished.load() && allHandlesDropped(); }));

    const juce::ScopedLock sl (result.lock);
    ASSERT_TRUE (result.data.has_value());
    EXPECT_EQ (*result.data, source);
    ASSERT_EQ (result.progress.size(), 4u);    // three full chunks and the rest
    EXPECT_TRUE (std::is_sorted (result.progress.begin(), result.progress.end()));
    EXPECT_FLOAT_EQ (result.progress.back(), 1.0f);
}

TEST (FutureDeleter, StreamOfUnknownLengthReportsMinusOneAndEndsWhenExhausted)
{
    const auto source = makeData (150000);
    ReadResult result;

    readStreamInBackground (std::make_unique<UnknownLengthStream> (source, false),
                            result.completion(), result.progressRecorder());

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return result.finished.load(); }));

    const juce::ScopedLock sl (result.lock);
    ASSERT_TRUE (result.data.has_value());
    EXPECT_EQ (*result.data, source);
    ASSERT_FALSE (result.progress.empty());

    for (auto p : result.progress)
        EXPECT_EQ (p, -1.0f);
}

TEST (FutureDeleter, ProgressReturningFalseStopsTheReadWithoutCompletion)
{
    ReadResult result;

    readStreamInBackground (std::make_unique<juce::MemoryInputStream> (makeData (300000), true),
                            result.completion(), result.progressRecorder (false));

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return result.finished.load() && allHandlesDropped(); }));

    const juce::ScopedLock sl (result.lock);
    EXPECT_EQ (result.progress.size(), 1u);
    EXPECT_FALSE (result.data.has_value());
}

TEST (FutureDeleter, CompletionAlwaysComesWhenThereIsNothingToRead)
{
    {
        // No stream: at once, on the calling thread.
        ReadResult result;
        readStreamInBackground (nullptr, result.completion(), result.progressRecorder());
        ASSERT_TRUE (result.data.has_value());
        EXPECT_EQ (result.data->getSize(), 0u);
    }

    {
        // A stream too long to hold: the caller must still hear that the read is over.
        ReadResult result;
        readStreamInBackground (std::make_unique<HugeStream>(), result.completion(), result.progressRecorder());
        ASSERT_TRUE (runDispatchLoopUntil ([&] { return result.finished.load(); }));

        const juce::ScopedLock sl (result.lock);
        ASSERT_TRUE (result.data.has_value());
        EXPECT_EQ (result.data->getSize(), 0u);
    }
}

TEST (FutureDeleter, StreamCanBeOpenedInTheBackgroundFirst)
{
    const auto source = makeData (70000);
    ReadResult result;
    std::atomic<bool> openedOnMessageThread { true };

    openAndReadStreamInBackground ([&]
                                   {
                                       openedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                       return std::make_unique<juce::MemoryInputStream> (source, false);
                                   },
                                   result.completion(), result.progressRecorder());

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return result.finished.load() && allHandlesDropped(); }));
    EXPECT_FALSE (openedOnMessageThread.load());

    const juce::ScopedLock sl (result.lock);
    ASSERT_TRUE (result.data.has_value());
    EXPECT_EQ (*result.data, source);
}
