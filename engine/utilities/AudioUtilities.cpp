#include "engine/utilities/AudioUtilities.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quellmark::engine
{

namespace
{
    constexpr float silenceDecibels = -100.0f;
    constexpr float antiDenormalValue = 4.5e-8f;
}

//==============================================================================
float levelToDecibels (float gain) noexcept
{
    return gain > 0.0f ? 20.0f * std::log10 (gain) : silenceDecibels;
}

float decibelsToFaderPosition (float dB) noexcept
{
    return dB > silenceDecibels ? std::exp ((dB - 6.0f) * 0.05f) : 0.0f;
}

float faderPositionToDecibels (float position) noexcept
{
    return position > 0.0f ? 20.0f * std::log (position) + 6.0f : silenceDecibels;
}

float faderPositionToGain (float position) noexcept
{
    return position > 0.0f ? std::pow (10.0f, (20.0f * std::log (position) + 6.0f) * 0.05f) : 0.0f;
}

//==============================================================================
void getPanLawGains (float faderPosition, float pan, PanLaw law, float& leftGain, float& rightGain) noexcept
{
    const auto gain = faderPositionToGain (faderPosition);

    if (law == PanLawLinear)
    {
        leftGain = gain * (1.0f - pan);
        rightGain = gain * (1.0f + pan);
        return;
    }

    // A sine law whose exponent sets the cut at the centre: sin (π/4) = -3 dB, raised
    // to 5/6, 1.5 or 2 gives -2.5, -4.5 or -6 dB.
    const auto exponent = [law]
    {
        switch (law)
        {
            case PanLawSine2_5dBCentre:  return 0.8333333f;
            case PanLawSine4_5dBCentre:  return 1.5f;
            case PanLawSine6dBCentre:    return 2.0f;
            default:                     return 1.0f;
        }
    }();

    const auto p = (pan + 1.0f) * 0.5f;
    const auto halfPi = juce::MathConstants<float>::halfPi;
    leftGain = gain * std::pow (std::sin ((1.0f - p) * halfPi), exponent);
    rightGain = gain * std::pow (std::sin (p * halfPi), exponent);
}

namespace
{
    std::atomic<int> defaultPanLaw { PanLawLinear };
}

PanLaw getDefaultPanLaw() noexcept
{
    return static_cast<PanLaw> (defaultPanLaw.load (std::memory_order_relaxed));
}

void setDefaultPanLaw (PanLaw law) noexcept
{
    defaultPanLaw.store (juce::jmax (static_cast<int> (PanLawLinear), static_cast<int> (law)), std::memory_order_relaxed);
}

PanLaw resolvePanLaw (PanLaw law) noexcept
{
    return law == PanLawDefault ? getDefaultPanLaw() : law;
}

juce::StringArray getPanLawChoices (bool includeDefault)
{
    juce::StringArray choices;

    if (includeDefault)
        choices.add ("(" + TRANS ("Use Default") + ")");

    choices.add (TRANS ("Linear"));
    choices.add (TRANS ("-2.5 dB Center"));
    choices.add (TRANS ("-3.0 dB Center"));
    choices.add (TRANS ("-4.5 dB Center"));
    choices.add (TRANS ("-6.0 dB Center"));
    return choices;
}

//==============================================================================
juce::String getPanString (float pan)
{
    if (std::abs (pan) < 0.001f)
        return TRANS ("Centre");

    if (pan < 0.0f)
        return juce::String (pan, 3) + " " + TRANS ("Left");

    return "+" + juce::String (pan, 3) + " " + TRANS ("Right");
}

float dbStringToDb (const juce::String& text)
{
    if (text.contains ("INF"))
        return silenceDecibels;

    return text.retainCharacters ("0123456789.-").getFloatValue();
}

juce::String describeSemitones (double semitones)
{
    juce::String s (semitones > 0.0 ? "+" : "");
    const auto whole = std::trunc (semitones);

    if (std::abs (semitones - whole) < 0.01)
        s << juce::String ((juce::int64) whole);
    else
        s << juce::String (semitones, 2);

    if (std::abs (semitones) == 1.0)
        return TRANS ("1 semitone").replace ("1", s);

    return TRANS ("33 semitones").replace ("33", s);
}

//==============================================================================
void clipAndFlushSmallValues (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                              float limit, float threshold) noexcept
{
    jassert (startSample >= 0 && startSample + numSamples <= buffer.getNumSamples());

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* data = buffer.getWritePointer (channel, startSample);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto value = data[i];

            if (value >= threshold)
                data[i] = juce::jmin (value, limit);
            else if (value > -threshold)
                data[i] = 0.0f;
            else
                data[i] = juce::jmax (value, -limit);
        }
    }
}

void addAntiDenormalNoise (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    jassert (startSample >= 0 && startSample + numSamples <= buffer.getNumSamples());

    const auto wasClear = buffer.hasBeenCleared();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* data = buffer.getWritePointer (channel, startSample);

        if (wasClear)
            juce::FloatVectorOperations::fill (data, antiDenormalValue, numSamples);
        else
            juce::FloatVectorOperations::add (data, antiDenormalValue, numSamples);
    }
}

void convertToInt32InPlace (juce::AudioBuffer<float>& buffer) noexcept
{
    static_assert (sizeof (float) == sizeof (std::int32_t));

    auto toInt = [] (float value) noexcept -> std::int32_t
    {
        if (value <= -1.0f)  return std::numeric_limits<std::int32_t>::min();
        if (value >= 1.0f)   return std::numeric_limits<std::int32_t>::max();

        // In double, so that values just below 1 cannot round past the largest integer.
        return (std::int32_t) std::nearbyint ((double) value * 2147483647.0);
    };

    const auto numSamples = buffer.getNumSamples();

    for (int channel = buffer.getNumChannels(); --channel >= 0;)
    {
        auto* data = buffer.getWritePointer (channel);
        int i = 0;

        for (; i + 4 <= numSamples; i += 4)
        {
            const std::int32_t converted[] = { toInt (data[i]), toInt (data[i + 1]),
                                               toInt (data[i + 2]), toInt (data[i + 3]) };
            std::memcpy (data + i, converted, sizeof (converted));
        }

        for (; i < numSamples; ++i)
        {
            const auto converted = toInt (data[i]);
            std::memcpy (data + i, &converted, sizeof (converted));
        }
    }
}

} // namespace quellmark::engine
