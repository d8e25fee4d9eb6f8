#include "engine/utilities/AudioScratchBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace quellmark::engine;

namespace
{
    using BufferList = AudioScratchBuffer::BufferList;

    int getPoolSize()
    {
        auto& pool = *BufferList::getInstance();
        const juce::ScopedLock sl (pool.lock);
        return pool.buffers.size();
    }

    AudioScratchBuffer::ScratchBuffer* getPoolBuffer (int index)
    {
        auto& pool = *BufferList::getInstance();
        const juce::ScopedLock sl (pool.lock);
        return pool.buffers[index];
    }
}

// Every test leaves all buffers returned, so the pool is all free when a test starts.

TEST (AudioScratchBuffer, PoolStartsWithEightStereoBuffersAndLendsInCreationOrder)
{
    AudioScratchBuffer::initialiseBufferPool();
    ASSERT_GE (getPoolSize(), 8);

    // Tests before this one in the same process may have left the pool's buffers in
    // any shape, so only what a borrower gets is checked.
    auto* first = getPoolBuffer (0);

    {
        AudioScratchBuffer a (2, 256);
        AudioScratchBuffer b (1, 128);
        EXPECT_EQ (&a.allocation, first);
        EXPECT_EQ (a.buffer.getNumChannels(), 2);
        EXPECT_EQ (a.buffer.getNumSamples(), 256);
        EXPECT_EQ (&b.allocation, getPoolBuffer (1));
        EXPECT_FALSE (first->isFree.load());
        EXPECT_EQ (b.buffer.getNumChannels(), 1);
        EXPECT_EQ (b.buffer.getNumSamples(), 128);
    }

    EXPECT_TRUE (first->isFree.load());

    AudioScratchBuffer again (2, 64);
    EXPECT_EQ (&again.allocation, first);
}

TEST (AudioScratchBuffer, PoolGrowsByOneWhenExhaustedAndReusesWithoutAllocating)
{
    const auto initialSize = getPoolSize();
    const auto numBorrowers = initialSize + 1;
    std::vector<AudioScratchBuffer::ScratchBuffer*> firstRound;
    std::vector<const float* const*> storage;

    {
        std::vector<std::unique_ptr<AudioScratchBuffer>> borrowers;

        for (int i = 0; i < numBorrowers; ++i)
        {
            borrowers.push_back (std::make_unique<AudioScratchBuffer> (2, 512));
            firstRound.push_back (&borrowers.back()->allocation);
            storage.push_back (borrowers.back()->buffer.getArrayOfReadPointers());
        }

        EXPECT_EQ (getPoolSize(), initialSize + 1);
    }

    std::vector<std::unique_ptr<AudioScratchBuffer>> borrowers;

    for (int i = 0; i < numBorrowers; ++i)
    {
        borrowers.push_back (std::make_unique<AudioScratchBuffer> (2, 512));
        EXPECT_EQ (&borrowers.back()->allocation, firstRound[(size_t) i]);
        EXPECT_EQ (borrowers.back()->buffer.getArrayOfReadPointers(), storage[(size_t) i]) << "reallocated";
    }

    EXPECT_EQ (getPoolSize(), initialSize + 1);
}

TEST (AudioScratchBuffer, ContentIsLeftForTheNextBorrower)
{
    {
        AudioScratchBuffer first (2, 512);
        first.buffer.setSample (0, 10, 0.5f);
        first.buffer.setSample (1, 511, -0.25f);
    }

    AudioScratchBuffer second (2, 512);
    EXPECT_EQ (second.buffer.getSample (0, 10), 0.5f);
    EXPECT_EQ (second.buffer.getSample (1, 511), -0.25f);
}

TEST (AudioScratchBuffer, CopiesTheSource)
{
    juce::AudioBuffer<float> source (3, 1000);

    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 1000; ++i)
            source.setSample (ch, i, (float) (ch * 1000 + i) * 1.0e-4f);

    AudioScratchBuffer copy (source);
    ASSERT_EQ (copy.buffer.getNumChannels(), 3);
    ASSERT_EQ (copy.buffer.getNumSamples(), 1000);

    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (copy.buffer.getSample (ch, i), source.getSample (ch, i));
}

TEST (AudioScratchBuffer, StorageGrownForALargeRequestIsKept)
{
    const float* const* grownStorage = nullptr;
    AudioScratchBuffer::ScratchBuffer* grown = nullptr;

    {
        AudioScratchBuffer large (8, 100000);
        large.buffer.setSample (7, 99999, 1.0f);
        grown = &large.allocation;
        grownStorage = large.buffer.getArrayOfReadPointers();
    }

    AudioScratchBuffer small (2, 100);
    ASSERT_EQ (&small.allocation, grown);
    EXPECT_EQ (small.buffer.getArrayOfReadPointers(), grownStorage);
    EXPECT_EQ (small.buffer.getNumChannels(), 2);
    EXPECT_EQ (small.buffer.getNumSamples(), 100);
}

TEST (AudioScratchBuffer, ConcurrentBorrowersNeverShareABuffer)
{
    constexpr int numThreads = 6;
    constexpr int iterations = 2000;
    std::atomic<int> failures { 0 };
    std::vector<std::unique_ptr<std::thread>> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.push_back (std::make_unique<std::thread> ([t, &failures]
        {
            for (int i = 0; i < iterations; ++i)
            {
                AudioScratchBuffer a (2, 64);
                AudioScratchBuffer b (1, 32);
                const auto mark = (float) (t * iterations + i);
                juce::FloatVectorOperations::fill (a.buffer.getWritePointer (1), mark, 64);
                juce::FloatVectorOperations::fill (b.buffer.getWritePointer (0), -mark, 32);

                // Another borrower of the same buffer would have overwritten the marks.
                if (a.buffer.findMinMax (1, 0, 64) != juce::Range<float> (mark, mark)
                     || b.buffer.findMinMax (0, 0, 32) != juce::Range<float> (-mark, -mark))
                    ++failures;
            }
        }));
    }

    for (auto& thread : threads)
        thread->join();

    EXPECT_EQ (failures.load(), 0);
}
