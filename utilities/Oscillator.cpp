#include "utilities/Oscillator.h"

namespace quellmark_utilities
{

void Oscillator::setSampleRate (double newSampleRate)
{
    if (tables == nullptr || sampleRate != newSampleRate)
    {
        tables = nullptr;
        sampleRate = newSampleRate;
        tables = BandlimitedWaveLookupTables::getForSampleRate (newSampleRate);
    }
}

void Oscillator::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (tables == nullptr)
        return;

    jassert (numSamples <= buffer.getNumSamples());

    const auto frequency = 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f);
    const auto cappedFrequency = std::min (frequency, (float) (sampleRate / 2.0));
    const auto phaseIncrement = 1.0f / ((1.0f / cappedFrequency) * (float) sampleRate);

    auto channels = buffer.getArrayOfWritePointers();
    const auto numChannels = buffer.getNumChannels();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = getNextValue (phaseIncrement);

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] += value;
    }
}

float Oscillator::getNextValue (float phaseIncrement) noexcept
{
    auto advancePhase = [this, phaseIncrement]
    {
        phase += phaseIncrement;

        while (phase >= 1.0f)
            phase -= 1.0f;
    };

    float value = 0.0f;

    switch (wave)
    {
        case sine:
            value = tables->getSineTable().processSample (phase) * gain;
            break;

        case triangle:
            value = tables->getTriangleTable (BandlimitedWaveLookupTables::getTableIndexForNote (note)).processSample (phase) * gain;
            break;

        case saw:
            value = tables->getSawTable (BandlimitedWaveLookupTables::getTableIndexForNote (note)).processSample (phase) * gain;
            break;

        case square:
        {
            // A pulse is a rising saw less the same saw shifted by the pulse width.
            const auto index = BandlimitedWaveLookupTables::getTableIndexForNote (note);
            auto high = phase + pulseWidth / 2.0f;
            auto low = phase - pulseWidth / 2.0f;

            if (high > 1.0f)
                high -= 1.0f;

            if (low < 0.0f)
                low += 1.0f;

            value = (tables->getSawTable (index).processSample (high)
                     + tables->getFallingSawTable (index).processSample (low)) * gain;
            break;
        }

        case noise:
            return noiseDistribution (noiseGenerator) * gain;

        default:
            break;
    }

    advancePhase();
    return value;
}

} // namespace quellmark_utilities
