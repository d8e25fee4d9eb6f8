#include "engine/utilities/OnsetDetector.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quellmark::engine;

namespace
{
    constexpr double rate = 44100.0;

    /** Adds a burst of a sine of this frequency and length at a time. */
    void addBurst (juce::AudioBuffer<float>& buffer, double time, double frequency, double length, float level)
    {
        const auto start = (int) (time * rate);

        for (int i = 0; i < (int) (length * rate); ++i)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.addSample (c, start + i, level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
    }

    std::unique_ptr<juce::AudioFormatReader> makeReader (const juce::AudioBuffer<float>& audio)
    {
        auto block = std::make_shared<juce::MemoryBlock>();

        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (std::make_unique<juce::MemoryOutputStream> (*block, false).release(),
                                                                                 rate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }

        static juce::Array<std::shared_ptr<juce::MemoryBlock>> keepAlive;
        keepAlive.add (block);

        return std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (
            std::make_unique<juce::MemoryInputStream> (*block, false).release(), true));
    }

    juce::Array<Onset> detect (const juce::AudioBuffer<float>& audio, OnsetDetector::Settings settings, int* numCalls = nullptr)
    {
        OnsetDetector detector (makeReader (audio), settings);
        int calls = 1;

        while (detector.processNextBlock())
            ++calls;

        if (numCalls != nullptr)
            *numCalls = calls;

        return detector.getOnsets();
    }
}

TEST (OnsetDetectorTests, FindsClicksAtTheirPositions)
{
    juce::AudioBuffer<float> audio (2, (int) (2.5 * rate));
    audio.clear();
    const double clickTimes[] = { 0.5, 1.25, 2.0 };
    const float levels[] = { 0.4f, 0.8f, 0.6f };

    for (int i = 0; i < 3; ++i)
        addBurst (audio, clickTimes[i], 1000.0, 0.003, levels[i]);

    int calls = 0;
    const auto onsets = detect (audio, {}, &calls);
    EXPECT_EQ (calls, 4); // 110250 samples in blocks of 32768

    ASSERT_EQ (onsets.size(), 3);

    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (onsets[i].time, clickTimes[i], 0.005) << i;

    // Normalised: the loudest click has strength 1, the others keep their order.
    EXPECT_DOUBLE_EQ (onsets[1].strength, 1.0);
    EXPECT_LT (onsets[0].strength, onsets[2].strength);
    EXPECT_LT (onsets[2].strength, 1.0);
}

TEST (OnsetDetectorTests, SilenceShortFilesAndTheLowBand)
{
    juce::AudioBuffer<float> silence (1, 10000);
    silence.clear();
    int calls = 0;
    EXPECT_TRUE (detect (silence, {}, &calls).isEmpty());
    EXPECT_EQ (calls, 1);

    // A high click and a low thump: the low band hears only the thump.
    juce::AudioBuffer<float> audio (1, 30000);
    audio.clear();
    addBurst (audio, 0.1, 2000.0, 0.003, 0.8f);
    addBurst (audio, 0.4, 125.0, 0.05, 0.8f);

    OnsetDetector::Settings settings;
    settings.normalise = false;
    const auto all = detect (audio, settings);
    ASSERT_EQ (all.size(), 2);
    EXPECT_NEAR (all[0].time, 0.1, 0.005);

    settings.band = 1;
    const auto low = detect (audio, settings);
    ASSERT_EQ (low.size(), 1);
    EXPECT_NEAR (low[0].time, 0.4, 0.05);
}

TEST (OnsetDetectorTests, MergingAndNormalising)
{
    const juce::Array<Onset> list { Onset { 0.0, 0.3 }, Onset { 0.05, 0.7 }, Onset { 0.12, 0.2 }, Onset { 0.22, 0.9 }, Onset { 0.3, 0.1 } };

    // 0.22 is exactly one gap after 0.12, so it joins that group.
    const auto merged = mergeOnsetsWithin (list, 0.1);
    ASSERT_EQ (merged.size(), 3);
    EXPECT_EQ (merged[0].time, 0.0);
    EXPECT_EQ (merged[0].strength, 0.7);
    EXPECT_EQ (merged[1].time, 0.12);
    EXPECT_EQ (merged[1].strength, 0.9);
    EXPECT_EQ (merged[2].time, 0.3);

    const auto normalised = normaliseOnsetStrengths (list);
    ASSERT_EQ (normalised.size(), list.size());
    EXPECT_DOUBLE_EQ (normalised[3].strength, 1.0);
    EXPECT_DOUBLE_EQ (normalised[0].strength, 0.3 / 0.9);
    EXPECT_EQ (normalised[4].time, 0.3);

    EXPECT_TRUE (normaliseOnsetStrengths ({}).isEmpty());
    const juce::Array<Onset> zeros { Onset { 0.1, 0.0 }, Onset { 0.2, 0.0 } };
    const auto unchanged = normaliseOnsetStrengths (zeros);
    ASSERT_EQ (unchanged.size(), 2);
    EXPECT_EQ (unchanged[1].time, 0.2);
    EXPECT_EQ (unchanged[1].strength, 0.0);
}
