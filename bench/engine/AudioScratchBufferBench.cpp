#include "engine/utilities/AudioScratchBuffer.h"

#include <benchmark/benchmark.h>

using quellmark::engine::AudioScratchBuffer;

// Borrowing and returning in steady state: the pool already holds enough buffers of
// the requested size, so neither allocates.
static void scratchBufferBorrowAndReturn (benchmark::State& state)
{
    const auto numSamples = (int) state.range (0);
    AudioScratchBuffer::initialiseBufferPool();

    for (auto _ : state)
    {
        AudioScratchBuffer scratch (2, numSamples);
        benchmark::DoNotOptimize (scratch.buffer.getReadPointer (0));
    }
}

BENCHMARK (scratchBufferBorrowAndReturn)->Arg (64)->Arg (512)->Arg (4096);

// Several nested borrowers per block, as a plugin chain does.
static void scratchBufferNestedBorrowers (benchmark::State& state)
{
    AudioScratchBuffer::initialiseBufferPool();

    for (auto _ : state)
    {
        AudioScratchBuffer a (2, 512);
        AudioScratchBuffer b (2, 512);
        AudioScratchBuffer c (1, 512);
        AudioScratchBuffer d (2, 256);
        benchmark::DoNotOptimize (d.buffer.getReadPointer (0));
    }
}

BENCHMARK (scratchBufferNestedBorrowers);

// Many threads borrowing at once contend for the pool's lock.
static void scratchBufferBorrowAcrossThreads (benchmark::State& state)
{
    AudioScratchBuffer::initialiseBufferPool();

    for (auto _ : state)
    {
        AudioScratchBuffer scratch (2, 512);
        benchmark::DoNotOptimize (scratch.buffer.getReadPointer (0));
    }
}

BENCHMARK (scratchBufferBorrowAcrossThreads)->Threads (1)->Threads (4);
