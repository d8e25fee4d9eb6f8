#include "engine/utilities/AudioScratchBuffer.h"

namespace quellmark::engine
{

namespace
{
    // Every pooled buffer starts as stereo of this length, storage allocated at once.
    constexpr int initialNumChannels = 2;
    constexpr int initialNumSamples = 41000;
    constexpr int initialPoolSize = 8;

    std::atomic<AudioScratchBuffer::BufferList*> poolInstance { nullptr };

    juce::CriticalSection& getPoolCreationLock()
    {
        static juce::CriticalSection creationLock;
        return creationLock;
    }

    bool poolCreationUnderWay = false; // guarded by the creation lock

    AudioScratchBuffer::ScratchBuffer& borrowFromPool()
    {
        auto* pool = AudioScratchBuffer::BufferList::getInstance();
        jassert (pool != nullptr); // borrowing from inside the pool's own construction
        return pool->get();
    }
}

//==============================================================================
AudioScratchBuffer::ScratchBuffer::ScratchBuffer()
    : buffer (initialNumChannels, initialNumSamples)
{
}

//==============================================================================
AudioScratchBuffer::BufferList::BufferList()
{
    for (int i = 0; i < initialPoolSize; ++i)
        buffers.add (std::make_unique<ScratchBuffer>());
}

AudioScratchBuffer::BufferList::~BufferList()
{
    auto* self = this;
    poolInstance.compare_exchange_strong (self, nullptr);

    const juce::ScopedLock sl (lock);
    buffers.clear();
}

AudioScratchBuffer::BufferList* AudioScratchBuffer::BufferList::getInstance()
{
    if (auto* pool = poolInstance.load())
        return pool;

    const juce::ScopedLock sl (getPoolCreationLock());

    if (auto* pool = poolInstance.load())
        return pool;

    if (poolCreationUnderWay)
        return nullptr;

    poolCreationUnderWay = true;
    poolInstance = new BufferList(); // owned by the shutdown sweep from here on
    poolCreationUnderWay = false;

    return poolInstance.load();
}

AudioScratchBuffer::ScratchBuffer& AudioScratchBuffer::BufferList::get()
{
    {
        const juce::ScopedLock sl (lock);

        for (auto* scratch : buffers)
            if (scratch->isFree.exchange (false))
                return *scratch;
    }

    // Allocate outside the lock, so that other borrowers are not held up by it.
    auto newBuffer = std::make_unique<ScratchBuffer>();
    newBuffer->isFree = false;
    auto& result = *newBuffer;

    const juce::ScopedLock sl (lock);
    buffers.add (std::move (newBuffer));
    return result;
}

//==============================================================================
AudioScratchBuffer::AudioScratchBuffer (int numChannels, int numSamples)
    : allocation (borrowFromPool()),
      buffer (allocation.buffer)
{
    buffer.setSize (numChannels, numSamples, false, false, true);
}

AudioScratchBuffer::AudioScratchBuffer (const juce::AudioBuffer<float>& source)
    : AudioScratchBuffer (source.getNumChannels(), source.getNumSamples())
{
    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, source, channel, 0, source.getNumSamples());
}

AudioScratchBuffer::~AudioScratchBuffer()
{
    allocation.isFree.store (true);
}

void AudioScratchBuffer::initialiseBufferPool()
{
    BufferList::getInstance();
}

} // namespace quellmark::engine
