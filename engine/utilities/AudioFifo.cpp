#include "engine/utilities/AudioFifo.h"

namespace quellmark::engine
{
    void AudioFifo::setSize (int numChannels, int newCapacity)
    {
        jassert (numChannels > 0 && newCapacity > 0);

        if (numChannels != buffer.getNumChannels() || newCapacity != capacity)
        {
            buffer.setSize (numChannels, (newCapacity + 3) & ~3);
            buffer.clear();
        }

        capacity = newCapacity;
        readPos.store (0);
        writePos.store (0);
    }

    int AudioFifo::getNumReady() const noexcept
    {
        const auto r = readPos.load(), w = writePos.load();
        return w >= r ? w - r : w - r + capacity;
    }

    int AudioFifo::getFreeSpace() const noexcept
    {
        const auto r = readPos.load(), w = writePos.load();
        return (r > w ? r - w : r - w + capacity) - 1;
    }

    bool AudioFifo::preparePieces (int numFrames, bool forWriting, Pieces& pieces) const noexcept
    {
        const auto available = forWriting ? getFreeSpace() : getNumReady();

        if (capacity <= 0 || available < numFrames)
            return false;

        pieces.start1 = forWriting ? writePos.load() : readPos.load();
        pieces.size1 = juce::jmin (numFrames, capacity - pieces.start1);
        pieces.size2 = numFrames - pieces.size1;
        return true;
    }

    void AudioFifo::advance (std::atomic<int>& position, int numFrames) noexcept
    {
        auto next = position.load() + numFrames;

        if (next >= capacity)
            next -= capacity;

        position.store (next);
    }

    bool AudioFifo::writeAudio (const float* const* source, int numFrames)
    {
        if (numFrames < 1)
            return true;

        Pieces p;

        if (! preparePieces (numFrames, true, p))
            return false;

        for (int c = buffer.getNumChannels(); --c >= 0;)
        {
            buffer.copyFrom (c, p.start1, source[c], p.size1);

            if (p.size2 > 0)
                buffer.copyFrom (c, 0, source[c] + p.size1, p.size2);
        }

        advance (writePos, numFrames);
        return true;
    }

    bool AudioFifo::writeFromBuffer (const juce::AudioBuffer<float>& source, int startFrame, int numFrames)
    {
        if (numFrames < 1)
            return true;

        jassert (startFrame >= 0 && startFrame + numFrames <= source.getNumSamples());
        Pieces p;

        if (! preparePieces (numFrames, true, p))
            return false;

        const auto numToCopy = juce::jmin (source.getNumChannels(), buffer.getNumChannels());

        for (int c = numToCopy; --c >= 0;)
        {
            buffer.copyFrom (c, p.start1, source, c, startFrame, p.size1);

            if (p.size2 > 0)
                buffer.copyFrom (c, 0, source, c, startFrame + p.size1, p.size2);
        }

        for (int c = numToCopy; c < buffer.getNumChannels(); ++c)
        {
            buffer.clear (c, p.start1, p.size1);

            if (p.size2 > 0)
                buffer.clear (c, 0, p.size2);
        }

        advance (writePos, numFrames);
        return true;
    }

    bool AudioFifo::readAudio (juce::AudioBuffer<float>& destination, int startFrame, int numFrames)
    {
        if (numFrames < 1)
            return true;

        jassert (startFrame >= 0 && startFrame + numFrames <= destination.getNumSamples());
        Pieces p;

        if (! preparePieces (numFrames, false, p))
            return false;

        const auto numOwn = buffer.getNumChannels();

        for (int c = 0; c < destination.getNumChannels(); ++c)
        {
            const auto sourceChannel = juce::jmin (c, numOwn - 1);
            destination.copyFrom (c, startFrame, buffer, sourceChannel, p.start1, p.size1);

            if (p.size2 > 0)
                destination.copyFrom (c, startFrame + p.size1, buffer, sourceChannel, 0, p.size2);
        }

        advance (readPos, numFrames);
        return true;
    }
}
