#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace quellmark::engine
{
    /**
        A ring buffer of multichannel float audio between one writing and one reading
        thread. Neither side blocks or allocates; each publishes its position with one
        atomic store after copying, so the other side never sees half-written frames.
        One frame always stays free: a ring of capacity n holds at most n - 1 frames.
    */
    class AudioFifo
    {
    public:
        AudioFifo() = default;
        AudioFifo (int numChannels, int numFrames)               { setSize (numChannels, numFrames); }

        /** Empties the ring and gives it this shape, reallocating only when the shape
            changes. Must not run while either side is active. */
        void setSize (int numChannels, int capacity);

        int getNumChannels() const noexcept                     { return buffer.getNumChannels(); }
        int getCapacity() const noexcept                        { return capacity; }
        int getNumReady() const noexcept;
        int getFreeSpace() const noexcept;

        /** Copies frames from one pointer per ring channel; all or nothing. True at once
            for 0 frames. */
        bool writeAudio (const float* const* source, int numFrames);

        /** Copies frames of a buffer from a start frame; channels the source lacks get
            zeros. All or nothing. */
        bool writeFromBuffer (const juce::AudioBuffer<float>& source, int startFrame, int numFrames);

        /** Copies frames into a buffer from a start frame; destination channels beyond
            the ring's get a copy of its last channel. All or nothing. */
        bool readAudio (juce::AudioBuffer<float>& destination, int startFrame, int numFrames);

    private:
        struct Pieces
        {
            int start1 = 0, size1 = 0, size2 = 0;
        };

        bool preparePieces (int numFrames, bool forWriting, Pieces&) const noexcept;
        void advance (std::atomic<int>& position, int numFrames) noexcept;

        juce::AudioBuffer<float> buffer;
        int capacity = 0;
        std::atomic<int> readPos { 0 }, writePos { 0 };

        JUCE_DECLARE_NON_COPYABLE (AudioFifo)
    };
}
