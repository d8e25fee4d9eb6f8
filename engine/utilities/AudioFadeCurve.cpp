#include "engine/utilities/AudioFadeCurve.h"

#include <cmath>

namespace quellmark::engine
{

namespace
{
    constexpr float halfPi = juce::MathConstants<float>::halfPi;

    bool isKnownType (int type) noexcept
    {
        return type >= AudioFadeCurve::linear && type <= AudioFadeCurve::sCurve;
    }

    // Multiplies every channel of the region by gainAt (i). A stereo buffer is done in
    // one pass; other layouts channel by channel with the same gains.
    template <typename GainFunction>
    void multiplyByGains (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                          GainFunction gainAt) noexcept
    {
        if (buffer.getNumChannels() == 2)
        {
            auto* left = buffer.getWritePointer (0, startSample);
            auto* right = buffer.getWritePointer (1, startSample);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto gain = gainAt (i);
                left[i] *= gain;
                right[i] *= gain;
            }

            return;
        }

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* data = buffer.getWritePointer (channel, startSample);

            for (int i = 0; i < numSamples; ++i)
                data[i] *= gainAt (i);
        }
    }
}

//==============================================================================
float AudioFadeCurve::alphaToGain (float alpha, Type type) noexcept
{
    switch (type)
    {
        case linear:   return alpha;
        case convex:   return std::sin (alpha * halfPi);
        case concave:  return 1.0f - std::cos (alpha * halfPi);
        case sCurve:   return (1.0f - std::cos (alpha * halfPi)) * (1.0f - alpha)
                                + std::sin (alpha * halfPi) * alpha;
        default:       break;
    }

    return 0.0f;
}

juce::String AudioFadeCurve::getName (Type type)
{
    switch (type)
    {
        case linear:   return TRANS ("Linear");
        case convex:   return TRANS ("Convex");
        case concave:  return TRANS ("Concave");
        case sCurve:   return TRANS ("S-Curve");
        default:       break;
    }

    return {};
}

//==============================================================================
void applyFadeCurve (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                     AudioFadeCurve::Type type, float startAlpha, float endAlpha)
{
    if (buffer.hasBeenCleared() || ! isKnownType (type) || numSamples <= 0)
        return;

    jassert (startSample >= 0 && startSample + numSamples <= buffer.getNumSamples());

    // n equal steps: the last sample stops one step short of the end alpha.
    const auto alphaStep = (endAlpha - startAlpha) / (float) numSamples;

    switch (type)
    {
        case AudioFadeCurve::linear:
            multiplyByGains (buffer, startSample, numSamples,
                             [=] (int i) { return startAlpha + (float) i * alphaStep; });
            break;

        case AudioFadeCurve::convex:
        {
            const auto startAngle = startAlpha * halfPi;
            const auto angleStep = alphaStep * halfPi;
            multiplyByGains (buffer, startSample, numSamples,
                             [=] (int i) { return std::sin (startAngle + (float) i * angleStep); });
            break;
        }

        case AudioFadeCurve::concave:
        {
            const auto startAngle = startAlpha * halfPi;
            const auto angleStep = alphaStep * halfPi;
            multiplyByGains (buffer, startSample, numSamples,
                             [=] (int i) { return 1.0f - std::cos (startAngle + (float) i * angleStep); });
            break;
        }

        case AudioFadeCurve::sCurve:
            multiplyByGains (buffer, startSample, numSamples, [=] (int i)
            {
                return AudioFadeCurve::alphaToGain (startAlpha + (float) i * alphaStep, AudioFadeCurve::sCurve);
            });
            break;

        default:
            break;
    }
}

//==============================================================================
void drawFadeCurve (juce::Graphics& g, AudioFadeCurve::Type type,
                    float x1, float x2, float y1, float y2,
                    juce::Rectangle<int> visibleArea)
{
    juce::Path curve;

    if (type == AudioFadeCurve::linear || x2 <= x1)
    {
        curve.startNewSubPath (x1, y2);
        curve.lineTo (x2, y1);
    }
    else
    {
        // Sample only what can be seen, with a little margin so the stroke's ends stay hidden.
        const auto left = std::floor ((float) visibleArea.getX() / 4.0f) * 4.0f - 3.0f;
        const auto right = (float) (visibleArea.getRight() + 5);
        const auto spanStart = juce::jmax (x1, left);
        const auto spanEnd = juce::jmax (spanStart, juce::jmin (x2, right));

        auto heightAt = [&] (float x)
        {
            return y2 - (y2 - y1) * AudioFadeCurve::alphaToGain ((x - x1) / (x2 - x1), type);
        };

        curve.startNewSubPath (spanStart, heightAt (spanStart));

        for (auto x = spanStart + 3.0f; x < spanEnd; x += 3.0f)
            curve.lineTo (x, heightAt (x));

        curve.lineTo (spanEnd, x1 < x2 ? y1 : y2);
    }

    juce::Path outline;
    juce::PathStrokeType (1.5f).createStrokedPath (outline, curve);
    outline.lineTo (x1, y1);
    outline.closeSubPath();

    g.setOpacity (0.3f);
    g.fillPath (outline);
}

} // namespace quellmark::engine
