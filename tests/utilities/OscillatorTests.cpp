#include <gtest/gtest.h>
#include "utilities/BandlimitedWaveLookupTables.h"
#include "utilities/MultiVoiceOscillator.h"
#include "utilities/Oscillator.h"
#include <vector>

using namespace quellmark_utilities;

namespace
{
    constexpr int period = BandlimitedWaveLookupTables::numPointsPerTable - 1;
    const double pi = juce::MathConstants<double>::pi;

    double getTableFrequency (int k)
    {
        return 440.0 * std::pow (2.0, (BandlimitedWaveLookupTables::getNoteForTable (k) - 69.0) / 12.0);
    }

    // The sine-coefficient magnitudes of harmonics 1 .. period / 2 - 1 over one period of the table.
    std::vector<double> getHarmonicAmplitudes (const BandlimitedWaveLookupTables::Table& table)
    {
        std::vector<double> values ((size_t) period), cosines ((size_t) period), sines ((size_t) period);

        for (int i = 0; i < period; ++i)
        {
            values[(size_t) i] = table.processSample ((float) i / (float) period);
            cosines[(size_t) i] = std::cos (2.0 * pi * i / period);
            sines[(size_t) i] = std::sin (2.0 * pi * i / period);
        }

        std::vector<double> amplitudes ((size_t) period / 2, 0.0);

        for (int n = 1; n < period / 2; ++n)
        {
            double re = 0.0, im = 0.0;

            for (int i = 0; i < period; ++i)
            {
                const auto angle = (size_t) ((n * i) % period);
                re += values[(size_t) i] * cosines[angle];
                im += values[(size_t) i] * sines[angle];
            }

            amplitudes[(size_t) n] = 2.0 * std::sqrt (re * re + im * im) / period;
        }

        return amplitudes;
    }

    juce::AudioBuffer<float> renderMono (Oscillator& oscillator, int numSamples, float initialValue = 0.0f)
    {
        juce::AudioBuffer<float> buffer (1, numSamples);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), initialValue, numSamples);
        oscillator.process (buffer, numSamples);
        return buffer;
    }
}

TEST (BandlimitedWaveLookupTables, EveryTableHoldsExactlyTheHarmonicsBelowNyquist)
{
    for (auto rate : { 44100.0, 48000.0 })
    {
        BandlimitedWaveLookupTables tables (rate);

        for (int k = 0; k < BandlimitedWaveLookupTables::numTables; ++k)
        {
            const auto f = getTableFrequency (k);
            const auto highestHarmonic = (int) std::ceil (rate / 2.0 / f) - 1;

            // Harmonics beyond half the table's length would fold back in this analysis.
            if (highestHarmonic >= period / 2)
                continue;

            const auto sawUp = getHarmonicAmplitudes (tables.getSawTable (k));
            const auto sawDown = getHarmonicAmplitudes (tables.getFallingSawTable (k));
            const auto tri = getHarmonicAmplitudes (tables.getTriangleTable (k));

            for (int n = 1; n < period / 2; ++n)
            {
                const auto fits = n * f < rate / 2.0;
                const auto expectedSaw = fits ? 2.0 / (pi * n) : 0.0;
                const auto expectedTriangle = (fits && n % 2 != 0) ? 8.0 / (pi * pi * n * n) : 0.0;

                SCOPED_TRACE ("rate " + std::to_string (rate) + " table " + std::to_string (k) + " harmonic " + std::to_string (n));
                ASSERT_NEAR (sawUp[(size_t) n], expectedSaw, 1.0e-4);
                ASSERT_NEAR (sawDown[(size_t) n], expectedSaw, 1.0e-4);
                ASSERT_NEAR (tri[(size_t) n], expectedTriangle, 1.0e-4);
            }
        }
    }
}

TEST (BandlimitedWaveLookupTables, ValuesMatchTheHarmonicSums)
{
    const double rate = 44100.0;
    BandlimitedWaveLookupTables tables (rate);

    for (int k : { 0, 17, 41 })
    {
        const auto f = getTableFrequency (k);

        for (int i : { 1, 100, 300, 511, 700, 1000 })
        {
            const auto x = (double) i / period;
            double saw = 0.0, tri = 0.0;

            for (int n = 1; n * f < rate / 2.0; ++n)
            {
                saw += (n % 2 != 0 ? -1.0 : 1.0) * std::sin (2.0 * pi * n * x) / n;

                if (n % 2 != 0)
                    tri += (((n - 1) / 2) % 2 == 0 ? 1.0 : -1.0) * std::sin (2.0 * pi * n * x) / (n * n);
            }

            SCOPED_TRACE ("table " + std::to_string (k) + " point " + std::to_string (i));
            EXPECT_NEAR (tables.getSawTable (k).processSample ((float) x), -2.0 / pi * saw, 1.0e-4);
            EXPECT_NEAR (tables.getFallingSawTable (k).processSample ((float) x), 2.0 / pi * saw, 1.0e-4);
            EXPECT_NEAR (tables.getTriangleTable (k).processSample ((float) x), 8.0 / (pi * pi) * tri, 1.0e-4);
        }
    }

    // A rising saw goes up through zero at the start of its cycle.
    EXPECT_GT (tables.getSawTable (20).processSample (0.1f), 0.0f);
    EXPECT_LT (tables.getSawTable (20).processSample (0.9f), 0.0f);
}

TEST (BandlimitedWaveLookupTables, TableAtOrAboveNyquistIsSilent)
{
    // At 22050 Hz the top table's note (about 12.2 kHz) is above half the rate.
    BandlimitedWaveLookupTables tables (22050.0);
    const auto top = BandlimitedWaveLookupTables::numTables - 1;

    for (int i = 0; i <= period; ++i)
    {
        const auto x = (float) i / (float) period;
        ASSERT_EQ (tables.getSawTable (top).processSample (x), 0.0f);
        ASSERT_EQ (tables.getFallingSawTable (top).processSample (x), 0.0f);
        ASSERT_EQ (tables.getTriangleTable (top).processSample (x), 0.0f);
    }

    EXPECT_NE (tables.getSawTable (top - 2).processSample (0.25f), 0.0f);
}

TEST (BandlimitedWaveLookupTables, OneSharedSetPerSampleRate)
{
    const auto before = BandlimitedWaveLookupTables::getNumLiveTables();

    {
        Oscillator a, b, c;
        EXPECT_EQ (a.getTables(), nullptr);

        a.setSampleRate (44100.0);
        b.setSampleRate (44100.0);
        c.setSampleRate (48000.0);

        EXPECT_NE (a.getTables(), nullptr);
        EXPECT_EQ (a.getTables(), b.getTables());
        EXPECT_NE (a.getTables(), c.getTables());
        EXPECT_EQ (c.getTables()->getSampleRate(), 48000.0);
        EXPECT_EQ (BandlimitedWaveLookupTables::getNumLiveTables(), before + 2);

        c.setSampleRate (44100.0);
        EXPECT_EQ (c.getTables(), a.getTables());
        EXPECT_EQ (BandlimitedWaveLookupTables::getNumLiveTables(), before + 1);
    }

    EXPECT_EQ (BandlimitedWaveLookupTables::getNumLiveTables(), before);
}

TEST (BandlimitedWaveLookupTables, TableIndexFollowsTheNote)
{
    struct Case { float note; int index; };

    for (auto c : { Case { -10.0f, 0 }, Case { 3.4f, 0 }, Case { 3.5f, 1 }, Case { 69.0f, 22 },
                    Case { 127.0f, 41 }, Case { 500.0f, 41 } })
        EXPECT_EQ (BandlimitedWaveLookupTables::getTableIndexForNote (c.note), c.index) << c.note;
}

TEST (Oscillator, SineAddsToEveryChannelAndKeepsItsPhase)
{
    Oscillator oscillator;
    oscillator.setSampleRate (44100.0);
    oscillator.setGain (0.5f);

    juce::AudioBuffer<float> first (2, 32), second (2, 32);
    first.clear();
    second.clear();
    oscillator.process (first, 32);
    oscillator.process (second, 16);

    EXPECT_FALSE (first.hasBeenCleared());

    for (int i = 0; i < 48; ++i)
    {
        const auto expected = 0.5 * std::sin (2.0 * pi * 440.0 * i / 44100.0);
        auto& buffer = i < 32 ? first : second;

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (buffer.getSample (channel, i % 32), expected, 1.0e-4) << i;
    }

    // Only the given number of samples is written.
    EXPECT_EQ (second.getMagnitude (16, 16), 0.0f);
}

TEST (Oscillator, SilentWavesAndMissingTablesAddNothing)
{
    for (int wave : { (int) Oscillator::none, 6, -1, 42 })
    {
        Oscillator oscillator;
        oscillator.setSampleRate (44100.0);
        oscillator.setWave (wave);
        auto buffer = renderMono (oscillator, 64, 0.25f);

        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 0.25f) << "wave " << wave;
    }

    for (int wave = Oscillator::sine; wave <= Oscillator::noise; ++wave)
    {
        Oscillator withoutTables;
        withoutTables.setWave (wave);
        auto buffer = renderMono (withoutTables, 64, 0.25f);

        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 0.25f) << "wave " << wave;
    }
}

TEST (Oscillator, NoteAboveNyquistPlaysAtNyquist)
{
    // With the phase advancing by exactly half a cycle, a square from the top table
    // (only the fundamental fits) alternates between its two peaks, 4 / pi.
    Oscillator oscillator;
    oscillator.setSampleRate (44100.0);
    oscillator.setWave (Oscillator::square);
    oscillator.setNote (140.0f);
    auto buffer = renderMono (oscillator, 16);

    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (buffer.getSample (0, i), (i % 2 == 0 ? 4.0 : -4.0) / pi, 1.0e-3) << i;
}

TEST (Oscillator, SquareFollowsThePulseWidthAndNoiseIsSmall)
{
    // The square is a saw less a shifted saw: it sits low for the pulse width of each cycle.
    for (auto width : { 0.25f, 0.5f, 0.8f })
    {
        Oscillator square;
        square.setSampleRate (44100.0);
        square.setWave (Oscillator::square);
        square.setNote (33.0f); // 55 Hz: about 802 samples per cycle
        square.setPulseWidth (width);
        auto buffer = renderMono (square, 802);

        int low = 0;
        for (int i = 0; i < 802; ++i)
            low += buffer.getSample (0, i) < 2.0f * width - 1.0f ? 1 : 0;

        EXPECT_NEAR (low / 802.0, width, 0.02) << width;
    }

    Oscillator noise;
    noise.setSampleRate (44100.0);
    noise.setWave (Oscillator::noise);
    auto noiseBuffer = renderMono (noise, 4096);
    EXPECT_NEAR (noiseBuffer.getRMSLevel (0, 0, 4096), 0.1f, 0.01f);
}

TEST (MultiVoiceOscillator, OneVoicePansBetweenTheChannels)
{
    MultiVoiceOscillator oscillator;

    for (int i = 0; i < MultiVoiceOscillator::numOscillators; ++i)
        oscillator.getOscillator (i).setSampleRate (44100.0);

    oscillator.setLevel (0.5f);
    oscillator.setPan (-1.0f);
    oscillator.setNote (57.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    oscillator.process (buffer, 64);

    EXPECT_EQ (buffer.getMagnitude (1, 0, 64), 0.0f);
    EXPECT_NEAR (buffer.getMagnitude (0, 0, 64), 1.0f, 0.01f);
    EXPECT_EQ (oscillator.getOscillator (0).getNote(), 57.0f);
}

TEST (MultiVoiceOscillator, VoicesSpreadInPitchAndLeanToAlternateSides)
{
    MultiVoiceOscillator oscillator;

    for (int i = 0; i < MultiVoiceOscillator::numOscillators; ++i)
    {
        oscillator.getOscillator (i).setSampleRate (44100.0);
        oscillator.getOscillator (i).setWave (i % 2 == 0 ? Oscillator::saw : Oscillator::none);
    }

    oscillator.setVoices (3);
    oscillator.setDetune (1.0f);
    oscillator.setSpread (0.5f);
    oscillator.setLevel (0.6f);
    oscillator.setNote (60.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    oscillator.process (buffer, 64);

    struct Expected { float note, gain; };
    const Expected expected[] = { { 59.5f, 0.1f }, { 59.5f, 0.3f },   // voice 0 leans right
                                  { 60.0f, 0.3f }, { 60.0f, 0.1f },   // voice 1 leans left
                                  { 60.5f, 0.1f }, { 60.5f, 0.3f } };

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ (oscillator.getOscillator (i).getNote(), expected[i].note) << i;
        EXPECT_FLOAT_EQ (oscillator.getOscillator (i).getGain(), expected[i].gain) << i;
    }

    // Unused oscillators keep their defaults, and only the even ones reach the left channel.
    EXPECT_EQ (oscillator.getOscillator (6).getGain(), 1.0f);
    EXPECT_GT (buffer.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 64), 0.0f);
}
