#include "engine/utilities/OnsetDetector.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        constexpr float peakThreshold = 0.05f;
        constexpr float denormalLimit = 0.00000001f;

        void makeFilters (juce::OwnedArray<juce::IIRFilter>& filters, int numChannels, const juce::IIRCoefficients& c)
        {
            for (int i = 0; i < numChannels; ++i)
                filters.add (new juce::IIRFilter())->setCoefficients (c);
        }

        void filterAll (juce::OwnedArray<juce::IIRFilter>& filters, juce::AudioBuffer<float>& buffer, int numSamples)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                auto* data = buffer.getWritePointer (c);
                filters[c]->processSamples (data, numSamples);

                for (int i = 0; i < numSamples; ++i)
                    if (data[i] >= -denormalLimit && data[i] <= denormalLimit)
                        data[i] = 0.0f;
            }
        }
    }

    float OnsetDetector::AmplitudeFollower::process (float x) noexcept
    {
        const auto a = std::abs (x);

        if (envelope < a)
        {
            holdCounter = holdLength;
            envelope += (a - envelope) * attack;
        }
        else if (holdCounter > 0)
        {
            --holdCounter;
        }
        else if (envelope > a)
        {
            envelope -= (envelope - a) * release;
        }

        return envelope;
    }

    OnsetDetector::OnsetDetector (std::unique_ptr<juce::AudioFormatReader> r, Settings s)
        : reader (std::move (r)), settings (s)
    {
        jassert (reader != nullptr);
        const auto rate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
        const auto numChannels = juce::jmax (1, (int) reader->numChannels);

        makeFilters (highPass, numChannels, juce::IIRCoefficients::makeHighPass (rate, 100.0, 1.0));
        makeFilters (lowPass1, numChannels, juce::IIRCoefficients::makeLowPass (rate, 150.0, 1.0));
        makeFilters (lowPass2, numChannels, juce::IIRCoefficients::makeLowPass (rate, 150.0, 1.0));

        fastFollower.release = (float) (0.002 * 44100.0 / rate);
        slowFollower.release = (float) (0.00025 * 44100.0 / rate);
        slowFollower.holdLength = juce::roundToInt (0.05 * rate);

        buffer.setSize (numChannels, blockSize);
    }

    bool OnsetDetector::processNextBlock()
    {
        const auto start = position.load();
        const auto n = (int) juce::jmin ((juce::int64) blockSize, juce::jmax ((juce::int64) 0, reader->lengthInSamples - start));
        const auto rate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;

        if (n > 0)
        {
            reader->read (&buffer, 0, n, start, true, true);
            buffer.applyGain (0, n, settings.inputGain);

            filterAll (highPass, buffer, n);

            if (settings.band == 1)
            {
                filterAll (lowPass1, buffer, n);
                filterAll (lowPass2, buffer, n);
            }

            const auto numChannels = buffer.getNumChannels();

            for (int c = 1; c < numChannels; ++c)
                buffer.addFrom (0, 0, buffer, c, 0, n);

            auto* data = buffer.getWritePointer (0);

            for (int i = 0; i < n; ++i)
            {
                const auto x = slowFollower.process (fastFollower.process (std::abs (data[i] / (float) numChannels)));
                const auto peak = (previousValue > valueBeforeIt && x <= previousValue) ? x : 0.0f;
                valueBeforeIt = previousValue;
                previousValue = x;

                if (peak > peakThreshold)
                    onsets.add ({ (double) (start + i) / rate, (double) peak });
            }
        }

        const auto next = position.fetch_add (n) + n;

        if (next < reader->lengthInSamples)
            return true;

        onsets = mergeOnsetsWithin (onsets, settings.minimumGapMs / 1000.0);

        if (settings.normalise)
            onsets = normaliseOnsetStrengths (onsets);

        return false;
    }

    juce::Array<Onset> mergeOnsetsWithin (const juce::Array<Onset>& list, double gap)
    {
        juce::Array<Onset> result;

        for (int i = 0; i < list.size();)
        {
            auto group = list.getReference (i);
            int j = i + 1;

            for (; j < list.size() && list.getReference (j).time <= group.time + gap; ++j)
                group.strength = juce::jmax (group.strength, list.getReference (j).strength);

            result.add (group);
            i = j;
        }

        return result;
    }

    juce::Array<Onset> normaliseOnsetStrengths (const juce::Array<Onset>& list)
    {
        double m = 0.0;

        for (auto& o : list)
            if (o.strength > m)
                m = o.strength;

        if (m <= 0.0)
            m = 1.0;

        juce::Array<Onset> result;

        for (auto o : list)
        {
            o.strength /= m;
            result.add (o);
        }

        return result;
    }
}
