#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace RubberBand
{
    class RubberBandStretcher;
}

namespace quellmark::platform
{
    /**
        A streaming time-stretcher and pitch-shifter that works in whole output blocks.

        Every call of processData or flush writes exactly one block of the size given at
        creation; getFramesNeeded says how many input frames to pass to the next
        processData so that the block is made of real output. The output is aligned
        with the input: the first output frame belongs to the first input frame, and
        stretching by a ratio r makes n input frames into n × r output frames.

        The work is done by the Rubber Band library in its real-time mode. Processing
        and the set-up calls must come from one thread at a time; processData and
        flush do not allocate.
    */
    class BlockStretcher
    {
    public:
        /** The qualities offered: 0 the best for any material, 1 a cheaper one,
            2 the cheapest, 3 one meant for single voices and instruments. */
        enum Quality
        {
            best = 0,
            efficient = 1,
            lowestCost = 2,
            monophonic = 3
        };

        /** Makes a stretcher, or null for a block size, channel count or sample rate
            that is not positive or an unknown quality. The creation argument is kept
            for callers that pass a latency preference; this implementation does not
            need it. */
        static std::unique_ptr<BlockStretcher> create (int samplesPerOutputBlock, int numChannels,
                                                       float sampleRate, int quality,
                                                       float creationArgument);

    private:
        struct CreationKey {};

    public:
        /** Use create(). */
        BlockStretcher (CreationKey, int blockSize, int numChannels, double sampleRate, int quality);
        ~BlockStretcher();

        /** Input frames to pass to the next processData for it to produce a full block
            of real output: 0 when enough is already buffered. Never more than
            getMaxFramesNeeded. */
        int getFramesNeeded();

        /** The largest number getFramesNeeded can give; fixed at creation. */
        int getMaxFramesNeeded() const noexcept                { return maxFramesNeeded; }

        /** Sets the stretch ratio (output length / input length) and the pitch factor
            (output frequency / input frequency). Returns false, changing nothing, for
            a ratio outside 0.01 .. 100 or a pitch factor outside 0.25 .. 4. The sync
            flag asks for both changes to take effect at the same output frame, which
            this implementation always does. */
        bool setStretchAndPitch (double stretchRatio, float pitchFactor, bool syncPitchAndStretch);

        /** The factor by which the spectral envelope (the formants) is moved back
            against the pitch shift: 1 lets the formants move with the pitch; equal to
            the pitch factor keeps them where they were. */
        void setEnvelopeFactor (float factor);

        /** The detail of the envelope estimate; the engine picks its own resolution
            here, so this is only kept. */
        void setEnvelopeOrder (int order)                       { envelopeOrder = order; }
        int getEnvelopeOrder() const noexcept                   { return envelopeOrder; }

        /** Treats a stereo input as mid and side, keeping the stereo image intact. A
            set-up call: it starts a new stream. */
        void setMidSideInput (bool shouldUseMidSide);

        /** Passes numInputFrames frames (any number up to getMaxFramesNeeded) and
            writes one output block; returns the block size. When the stretcher has not
            produced enough output yet, the rest of the block is silence. */
        int processData (const float* const* input, int numInputFrames, float* const* output);

        /** Marks the end of the input and writes the next block of what remains,
            silence once everything is out; returns the block size. */
        int flush (float* const* output);

        /** Forgets all input and output, starting a new stream. */
        void reset();

        int getBlockSize() const noexcept                       { return blockSize; }
        int getNumChannels() const noexcept                     { return numChannels; }

    private:
        void createEngine();
        void startStreamIfNeeded();
        void feed (const float* const* input, int numFrames, bool isFinal);
        int retrieveInto (float* const* output, int startFrame, int numFrames);
        void dropStartDelay();

        const int blockSize, numChannels;
        const double sampleRate;
        const int quality;
        int maxFramesNeeded = 0;

        std::unique_ptr<RubberBand::RubberBandStretcher> engine;
        double stretchRatio = 1.0;
        float pitchFactor = 1.0f, envelopeFactor = 1.0f;
        int envelopeOrder = 0;
        bool midSide = false;

        bool started = false, primed = false, finished = false;
        int framesToDrop = 0;

        juce::AudioBuffer<float> silence, discard;
        juce::HeapBlock<const float*> inputPointers;
        juce::HeapBlock<float*> outputPointers;

        JUCE_DECLARE_NON_COPYABLE (BlockStretcher)
    };
}
