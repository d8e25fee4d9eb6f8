#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace quellmark::engine
{

/**
    A temporary multichannel float buffer lent from one process-wide pool for the
    length of a scope.

    Borrowing takes the pool's lock only to scan for a free buffer (or to append a new
    one when all are lent); giving a buffer back is a single atomic store. Buffers keep
    their storage between borrowers and only ever grow it, so in steady state audio
    code borrows without allocating.

    The content is NOT cleared: a borrower sees whatever the previous borrower left,
    so clear or overwrite it before reading.
*/
class AudioScratchBuffer
{
public:
    /** Borrows a buffer sized to these dimensions; its samples are left as they were. */
    AudioScratchBuffer (int numChannels, int numSamples);

    /** Borrows a buffer sized like the source and copies every channel into it. */
    explicit AudioScratchBuffer (const juce::AudioBuffer<float>& source);

    /** Gives the buffer back to the pool. */
    ~AudioScratchBuffer();

    /** Makes sure the process-wide pool exists, so that the first audio blocks find
        their buffers preallocated. The engine calls this while it initialises. */
    static void initialiseBufferPool();

    //==============================================================================
    /** One pooled buffer. */
    struct ScratchBuffer
    {
        ScratchBuffer();

        juce::AudioBuffer<float> buffer;
        std::atomic<bool> isFree { true };

        JUCE_DECLARE_NON_COPYABLE (ScratchBuffer)
    };

    /** The process-wide pool, deleted at shutdown. */
    class BufferList : private juce::DeletedAtShutdown
    {
    public:
        ~BufferList() override;

        /** The pool, created on first use. Null only when asked again from inside its
            own construction. */
        static BufferList* getInstance();

        /** Hands out the first free buffer in creation order, marking it in use; when
            none is free, creates, appends and returns a new one. */
        ScratchBuffer& get();

        juce::OwnedArray<ScratchBuffer> buffers;
        juce::CriticalSection lock;

    private:
        BufferList();

        JUCE_DECLARE_NON_COPYABLE (BufferList)
    };

    //==============================================================================
    ScratchBuffer& allocation;
    juce::AudioBuffer<float>& buffer;

private:
    JUCE_DECLARE_NON_COPYABLE (AudioScratchBuffer)
};

} // namespace quellmark::engine
