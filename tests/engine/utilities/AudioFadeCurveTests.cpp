#include "engine/utilities/AudioFadeCurve.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quellmark::engine;

namespace
{
    juce::AudioBuffer<float> makeOnes (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, numSamples);

        return buffer;
    }
}

TEST (AudioFadeCurve, GainShapes)
{
    const float halfPi = juce::MathConstants<float>::halfPi;

    for (auto x : { 0.0f, 0.3f, 0.5f, 1.0f })
    {
        EXPECT_FLOAT_EQ (AudioFadeCurve::alphaToGain (x, AudioFadeCurve::linear), x);
        EXPECT_FLOAT_EQ (AudioFadeCurve::alphaToGain (x, AudioFadeCurve::convex), std::sin (x * halfPi));
        EXPECT_NEAR (AudioFadeCurve::alphaToGain (x, AudioFadeCurve::concave), 1.0f - std::cos (x * halfPi), 1.0e-6f);
    }

    EXPECT_NEAR (AudioFadeCurve::alphaToGain (0.0f, AudioFadeCurve::sCurve), 0.0f, 1.0e-6f);
    EXPECT_NEAR (AudioFadeCurve::alphaToGain (0.5f, AudioFadeCurve::sCurve), 0.5f, 1.0e-6f);
    EXPECT_NEAR (AudioFadeCurve::alphaToGain (1.0f, AudioFadeCurve::sCurve), 1.0f, 1.0e-6f);

    EXPECT_EQ (AudioFadeCurve::getName (AudioFadeCurve::sCurve), "S-Curve");
    EXPECT_EQ (AudioFadeCurve::getName (AudioFadeCurve::concave), "Concave");
}

TEST (AudioFadeCurve, ApplyFollowsTheCurveInEqualSteps)
{
    constexpr int n = 10;
    const AudioFadeCurve::Type types[] = { AudioFadeCurve::linear, AudioFadeCurve::convex,
                                           AudioFadeCurve::concave, AudioFadeCurve::sCurve };

    for (auto numChannels : { 1, 2, 3 })
    {
        for (auto type : types)
        {
            auto buffer = makeOnes (numChannels, n + 4);
            applyFadeCurve (buffer, 2, n, type, 0.2f, 1.0f);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                EXPECT_EQ (buffer.getSample (ch, 0), 1.0f);
                EXPECT_EQ (buffer.getSample (ch, n + 3), 1.0f);

                for (int i = 0; i < n; ++i)
                {
                    const auto alpha = 0.2f + (float) i * 0.8f / (float) n;
                    EXPECT_NEAR (buffer.getSample (ch, 2 + i), AudioFadeCurve::alphaToGain (alpha, type), 1.0e-5f)
                        << "type " << type << ", channels " << numChannels << ", sample " << i;
                }
            }

            // The last sample stops one step short of the end alpha.
            EXPECT_LT (buffer.getSample (0, 2 + n - 1), AudioFadeCurve::alphaToGain (1.0f, type));
        }
    }
}

TEST (AudioFadeCurve, ApplyLeavesClearedBuffersAndUnknownTypesAlone)
{
    juce::AudioBuffer<float> cleared (2, 16);
    cleared.clear();
    applyFadeCurve (cleared, 0, 16, AudioFadeCurve::linear, 0.0f, 1.0f);
    EXPECT_TRUE (cleared.hasBeenCleared());

    auto ones = makeOnes (2, 16);

    for (auto badType : { 0, 5 })
        applyFadeCurve (ones, 0, 16, (AudioFadeCurve::Type) badType, 0.0f, 0.0f);

    EXPECT_EQ (ones.findMinMax (0, 0, 16), juce::Range<float> (1.0f, 1.0f));
    EXPECT_EQ (ones.findMinMax (1, 0, 16), juce::Range<float> (1.0f, 1.0f));
}

TEST (AudioFadeCurve, DrawPaintsAFaintOutlineOfTheShape)
{
    // The curve runs from (x1, y2) = bottom left to (x2, y1) = top right of a 100 × 100 image.
    auto draw = [] (AudioFadeCurve::Type type, juce::Rectangle<int> visibleArea)
    {
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        drawFadeCurve (g, type, 0.0f, 100.0f, 0.0f, 100.0f, visibleArea);
        return image;
    };

    auto alphaAt = [] (const juce::Image& image, int x, int y) { return (int) image.getPixelAt (x, y).getAlpha(); };

    const auto linearImage = draw (AudioFadeCurve::linear, { 0, 0, 100, 100 });
    const auto convexImage = draw (AudioFadeCurve::convex, { 0, 0, 100, 100 });

    // Halfway along, the line is at height 50 and the convex curve at about 29.
    EXPECT_GT (alphaAt (linearImage, 50, 50), 0);
    EXPECT_LE (alphaAt (linearImage, 50, 50), 77) << "painted at 30% opacity";
    EXPECT_EQ (alphaAt (linearImage, 50, 29), 0);
    EXPECT_GT (alphaAt (convexImage, 50, 29), 0);
    EXPECT_EQ (alphaAt (convexImage, 50, 50), 0);

    for (auto* image : { &linearImage, &convexImage })
    {
        EXPECT_EQ (alphaAt (*image, 3, 3), 0);
        EXPECT_EQ (alphaAt (*image, 96, 96), 0);
    }

    // Only the visible part (plus a small margin) of a curved shape is sampled.
    const auto clipped = draw (AudioFadeCurve::convex, { 0, 0, 40, 100 });
    EXPECT_GT (alphaAt (clipped, 20, 100 - juce::roundToInt (100.0f * std::sin (0.2f * juce::MathConstants<float>::halfPi))), 0);
    EXPECT_EQ (alphaAt (clipped, 80, 100 - juce::roundToInt (100.0f * std::sin (0.8f * juce::MathConstants<float>::halfPi))), 0);
}
