#include "platform/timestretch/BlockStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <cmath>

namespace quellmark::platform
{
    namespace
    {
        using RB = RubberBand::RubberBandStretcher;

        // The engine never gets more than this many frames in one call, so that it
        // can size its buffers once.
        constexpr int maxChunk = 4096;

        // The engine hands out output in whole analysis hops; asking for this much
        // more input than the exact need keeps a block from falling short by a hop.
        constexpr int hopMargin = 1024;

        // Before the first full block the engine also needs its look-ahead, which
        // grows with an upward pitch shift (it works on resampled input).
        constexpr int primingMargin = 8192;

        // The range getMaxFramesNeeded is sized for; faster playback than this still
        // works, with gaps while the stretcher catches up.
        constexpr double smallestPlannedRatio = 0.25;
        constexpr float largestPitchFactor = 4.0f;
        constexpr int largestStartDelay = 8192;

        bool isBestQualityEngine (int quality)
        {
            return quality == BlockStretcher::best || quality == BlockStretcher::monophonic;
        }

        RB::Options getOptionsFor (int quality, bool midSide)
        {
            RB::Options options = RB::OptionProcessRealTime | RB::OptionThreadingNever;

            switch (quality)
            {
                case BlockStretcher::best:          options |= RB::OptionEngineFiner; break;
                case BlockStretcher::efficient:     options |= RB::OptionEngineFaster; break;
                case BlockStretcher::lowestCost:    options |= RB::OptionEngineFaster | RB::OptionWindowShort; break;
                case BlockStretcher::monophonic:    options |= RB::OptionEngineFiner | RB::OptionWindowShort; break;
                default:                            jassertfalse; break;
            }

            if (midSide)
                options |= RB::OptionChannelsTogether;

            return options;
        }
    }

    std::unique_ptr<BlockStretcher> BlockStretcher::create (int samplesPerOutputBlock, int numChannels,
                                                            float sampleRate, int quality,
                                                            float /*creationArgument*/)
    {
        if (samplesPerOutputBlock <= 0 || numChannels <= 0 || ! (sampleRate > 0.0f)
             || quality < best || quality > monophonic)
            return {};

        return std::make_unique<BlockStretcher> (CreationKey(), samplesPerOutputBlock, numChannels,
                                                 (double) sampleRate, quality);
    }

    BlockStretcher::BlockStretcher (CreationKey, int blockSizeToUse, int channels, double rate, int qualityToUse)
        : blockSize (blockSizeToUse), numChannels (channels), sampleRate (rate), quality (qualityToUse)
    {
        maxFramesNeeded = (int) std::ceil ((blockSize + largestStartDelay) / smallestPlannedRatio)
                            + hopMargin + (int) (primingMargin * largestPitchFactor);

        silence.setSize (numChannels, maxChunk);
        silence.clear();
        discard.setSize (numChannels, blockSize);
        inputPointers.calloc ((size_t) numChannels);
        outputPointers.calloc ((size_t) numChannels);

        createEngine();
    }

    BlockStretcher::~BlockStretcher() = default;

    void BlockStretcher::createEngine()
    {
        engine = std::make_unique<RB> ((size_t) sampleRate, (size_t) numChannels,
                                       getOptionsFor (quality, midSide), stretchRatio, (double) pitchFactor);
        engine->setMaxProcessSize ((size_t) maxChunk);
        setEnvelopeFactor (envelopeFactor);
        started = primed = finished = false;
        framesToDrop = 0;
    }

    //==============================================================================
    bool BlockStretcher::setStretchAndPitch (double newRatio, float newPitchFactor, bool /*syncPitchAndStretch*/)
    {
        if (! (newRatio >= 0.01 && newRatio <= 100.0 && newPitchFactor >= 0.25f && newPitchFactor <= 4.0f))
            return false;

        stretchRatio = newRatio;
        pitchFactor = newPitchFactor;
        engine->setTimeRatio (stretchRatio);
        engine->setPitchScale ((double) pitchFactor);
        setEnvelopeFactor (envelopeFactor);
        return true;
    }

    void BlockStretcher::setEnvelopeFactor (float factor)
    {
        envelopeFactor = factor > 0.0f ? factor : 1.0f;

        if (juce::approximatelyEqual (envelopeFactor, 1.0f))
        {
            engine->setFormantOption (RB::OptionFormantShifted);
            engine->setFormantScale (0.0);
            return;
        }

        engine->setFormantOption (RB::OptionFormantPreserved);

        // The formants move with the pitch and back by the envelope factor; the
        // default scale of a preserving engine covers the common case of both equal.
        if (isBestQualityEngine (quality) && ! juce::approximatelyEqual (envelopeFactor, pitchFactor))
            engine->setFormantScale ((double) (pitchFactor / envelopeFactor));
        else
            engine->setFormantScale (0.0);
    }

    void BlockStretcher::setMidSideInput (bool shouldUseMidSide)
    {
        if (midSide == shouldUseMidSide)
            return;

        midSide = shouldUseMidSide;
        createEngine();
    }

    void BlockStretcher::reset()
    {
        engine->reset();
        started = primed = finished = false;
        framesToDrop = 0;
    }

    //==============================================================================
    int BlockStretcher::getFramesNeeded()
    {
        if (finished)
            return 0;

        startStreamIfNeeded();

        const auto missing = blockSize + framesToDrop - juce::jmax (0, engine->available());

        if (missing <= 0)
            return 0;

        auto needed = (int) std::ceil (missing / stretchRatio) + hopMargin;

        if (! primed)
            needed += (int) (primingMargin * juce::jmax (1.0f, pitchFactor));

        return juce::jmin (needed, maxFramesNeeded);
    }

    int BlockStretcher::processData (const float* const* input, int numInputFrames, float* const* output)
    {
        // New input after the end of a stream starts the next one.
        if (finished)
            reset();

        startStreamIfNeeded();
        feed (input, numInputFrames, false);
        dropStartDelay();

        const auto written = retrieveInto (output, 0, blockSize);

        if (written == blockSize)
            primed = true;

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (output[c] + written, blockSize - written);

        return blockSize;
    }

    int BlockStretcher::flush (float* const* output)
    {
        startStreamIfNeeded();

        if (! finished)
        {
            // The real-time engine drops what is still inside its window at the end of
            // a stream, so push it out with silence first.
            auto tail = (int) (primingMargin * juce::jmax (1.0f, pitchFactor) / juce::jmin (1.0, stretchRatio));

            while (tail > 0)
            {
                const auto num = juce::jmin (tail, maxChunk);
                engine->process (silence.getArrayOfReadPointers(), (size_t) num, false);
                tail -= num;
            }

            feed (nullptr, 0, true);
            finished = true;
        }

        dropStartDelay();
        const auto written = retrieveInto (output, 0, blockSize);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (output[c] + written, blockSize - written);

        return blockSize;
    }

    //==============================================================================
    void BlockStretcher::startStreamIfNeeded()
    {
        if (started)
            return;

        started = true;

        // Leading silence and a matching cut at the output line the output up with
        // the input, as the engine's real-time mode does not do that itself.
        for (auto pad = (int) engine->getPreferredStartPad(); pad > 0;)
        {
            const auto num = juce::jmin (pad, maxChunk);
            engine->process (silence.getArrayOfReadPointers(), (size_t) num, false);
            pad -= num;
        }

        framesToDrop = (int) engine->getStartDelay();
    }

    void BlockStretcher::feed (const float* const* input, int numFrames, bool isFinal)
    {
        if (input == nullptr || numFrames <= 0)
        {
            if (isFinal)
                engine->process (silence.getArrayOfReadPointers(), 0, true);

            return;
        }

        for (int done = 0; done < numFrames;)
        {
            const auto num = juce::jmin (numFrames - done, maxChunk);

            for (int c = 0; c < numChannels; ++c)
                inputPointers[c] = input[c] + done;

            done += num;
            engine->process (inputPointers.get(), (size_t) num, isFinal && done == numFrames);
        }
    }

    void BlockStretcher::dropStartDelay()
    {
        while (framesToDrop > 0)
        {
            const auto num = juce::jmin (framesToDrop, engine->available(), blockSize);

            if (num <= 0)
                return;

            framesToDrop -= (int) engine->retrieve (discard.getArrayOfWritePointers(), (size_t) num);
        }
    }

    int BlockStretcher::retrieveInto (float* const* output, int startFrame, int numFrames)
    {
        const auto num = juce::jmin (numFrames, engine->available());

        if (num <= 0)
            return 0;

        for (int c = 0; c < numChannels; ++c)
            outputPointers[c] = output[c] + startFrame;

        return (int) engine->retrieve (outputPointers.get(), (size_t) num);
    }
}
