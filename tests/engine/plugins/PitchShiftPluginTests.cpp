#include "engine/plugins/PluginCache.h"
#include "engine/plugins/internal/PitchShiftPlugin.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    // The frequency of a tone from its rising zero crossings between two samples.
    double measureFrequency (const float* samples, int start, int end, double sampleRate)
    {
        int first = -1, last = -1, count = 0;

        for (int i = start + 1; i < end; ++i)
        {
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            {
                if (first < 0)
                    first = i;
                else
                    ++count;

                last = i;
            }
        }

        return count > 0 ? count * sampleRate / (last - first) : 0.0;
    }
}

TEST (PitchShiftPlugin, ShiftsATonesFrequencyAndKeepsItsLength)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    constexpr double sampleRate = 44100.0, toneFrequency = 441.0;
    constexpr int blockSize = 512, toneLength = 88200, totalLength = 176400;

    struct Case { float semitones; double ratio; };

    for (auto c : { Case { 12.0f, 2.0 }, Case { -12.0f, 0.5 }, Case { 0.0f, 1.0 } })
    {
        SCOPED_TRACE (juce::String (c.semitones) + " semitones");

        auto state = PitchShiftPlugin::create();
        state.setProperty (IDs::semitonesUp, c.semitones, nullptr);
        auto plugin = edit->getPluginCache().getOrCreatePluginFor (state);
        ASSERT_NE (dynamic_cast<PitchShiftPlugin*> (plugin.get()), nullptr);
        EXPECT_EQ (plugin->getPluginType(), "pitchShifter");

        plugin->baseClassInitialise ({ {}, sampleRate, blockSize });
        const auto latency = juce::roundToInt (plugin->getLatencySeconds() * sampleRate);
        EXPECT_GT (latency, 0);
        ASSERT_LT (latency, toneLength);

        // Two seconds of tone, then silence for the delayed output to come out.
        juce::AudioBuffer<float> audio (2, totalLength);
        audio.clear();

        for (int i = 0; i < toneLength; ++i)
        {
            const auto s = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * toneFrequency * i / sampleRate);
            audio.setSample (0, i, s);
            audio.setSample (1, i, s);
        }

        for (int start = 0; start < totalLength; start += blockSize)
        {
            PluginRenderContext rc;
            rc.destBuffer = &audio;
            rc.destBufferChannels = juce::AudioChannelSet::stereo();
            rc.bufferStartSample = start;
            rc.bufferNumSamples = juce::jmin (blockSize, totalLength - start);
            rc.editTime = { TimePosition::fromUnits (start / sampleRate),
                            TimePosition::fromUnits ((start + rc.bufferNumSamples) / sampleRate) };
            rc.isRendering = true;
            plugin->applyToBufferWithAutomation (rc);
        }

        // The tone comes out after the reported latency and lasts as long as it went in.
        int firstLoud = -1, lastLoud = -1;

        for (int i = 0; i < totalLength; ++i)
        {
            if (std::abs (audio.getSample (0, i)) > 0.1f)
            {
                if (firstLoud < 0)
                    firstLoud = i;

                lastLoud = i;
            }
        }

        const auto tolerance = (int) (0.03 * sampleRate);
        EXPECT_NEAR (firstLoud, latency, tolerance);
        EXPECT_NEAR (lastLoud - firstLoud, toneLength, 2 * tolerance);

        // No gaps: the stretcher never runs dry once the tone is coming out.
        for (int start = firstLoud; start + 256 <= lastLoud; start += 256)
            ASSERT_GT (audio.getMagnitude (0, start, 256), 0.1f) << "at " << start;

        // Measured well inside the tone, away from its edges.
        const auto measureStart = latency + toneLength / 4, measureEnd = latency + (toneLength * 3) / 4;

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (measureFrequency (audio.getReadPointer (ch), measureStart, measureEnd, sampleRate),
                         toneFrequency * c.ratio, toneFrequency * c.ratio * 0.02);

        plugin->baseClassDeinitialise();
        EXPECT_EQ (plugin->getLatencySeconds(), 0.0);
    }
}
