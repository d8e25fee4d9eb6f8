#include "engine/timestretch/TimeStretcher.h"
#include "engine/utilities/AudioFifo.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quellmark::engine;

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 441;

    juce::AudioBuffer<float> makeSine (double frequency, int numChannels = 2, int numFrames = 44100)
    {
        juce::AudioBuffer<float> buffer (numChannels, numFrames);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numFrames; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

        return buffer;
    }

    /** Stretches a whole input as a renderer does: getFramesNeeded frames at a time
        through the FIFOs, then flushes up to the expected length and a little past it. */
    juce::AudioBuffer<float> stretchWhole (TimeStretcher& stretcher, const juce::AudioBuffer<float>& input, double ratio)
    {
        const auto numChannels = input.getNumChannels();
        const auto expectedLength = (int) std::ceil (input.getNumSamples() * ratio);
        const auto tailBlocks = 60;

        AudioFifo inFifo (numChannels, stretcher.getMaxFramesNeeded() + 2000);
        AudioFifo outFifo (numChannels, blockSize + 2);
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::AudioBuffer<float> output (numChannels, expectedLength + (tailBlocks + 2) * blockSize);
        int read = 0, written = 0;

        while (read < input.getNumSamples())
        {
            const auto num = juce::jmin (stretcher.getFramesNeeded(), input.getNumSamples() - read);
            EXPECT_TRUE (inFifo.writeFromBuffer (input, read, num));
            read += num;

            const auto produced = stretcher.processData (inFifo, num, outFifo);
            EXPECT_EQ (produced, blockSize);
            EXPECT_TRUE (outFifo.readAudio (output, written, produced));
            written += produced;

            if (written + blockSize > output.getNumSamples())
            {
                ADD_FAILURE() << "the stretcher produced far more than the input asks for";
                break;
            }
        }

        for (int extra = 0; written < expectedLength || extra < tailBlocks; extra += written >= expectedLength ? 1 : 0)
        {
            EXPECT_EQ (stretcher.flush (block.getArrayOfWritePointers()), blockSize);

            for (int c = 0; c < numChannels; ++c)
                output.copyFrom (c, written, block, c, 0, blockSize);

            written += blockSize;
        }

        output.setSize (numChannels, written, true);
        return output;
    }

    struct Sounding
    {
        int start = -1, end = -1;
    };

    Sounding findSounding (const juce::AudioBuffer<float>& buffer, float threshold = 0.1f)
    {
        Sounding s;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (std::abs (buffer.getSample (0, i)) > threshold)
            {
                if (s.start < 0)
                    s.start = i;

                s.end = i + 1;
            }
        }

        return s;
    }

    /** The frequency of channel c from the rising zero crossings of the middle half
        of the sounding part. */
    double measureFrequency (const juce::AudioBuffer<float>& buffer, Sounding s, int channel = 0)
    {
        const auto length = s.end - s.start;
        const auto from = s.start + length / 4, to = s.end - length / 4;
        int first = -1, last = -1, crossings = 0;

        for (int i = from + 1; i < to; ++i)
        {
            if (buffer.getSample (channel, i - 1) < 0.0f && buffer.getSample (channel, i) >= 0.0f)
            {
                if (first < 0)
                    first = i;
                else
                    ++crossings;

                last = i;
            }
        }

        return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
    }

    std::unique_ptr<TimeStretcher> makeStretcher (TimeStretcher::Mode mode, double ratio, float semitones,
                                                  TimeStretcher::ElastiqueProOptions options = {})
    {
        auto stretcher = std::make_unique<TimeStretcher>();
        stretcher->initialise (sampleRate, blockSize, 2, mode, options, false);
        EXPECT_TRUE (stretcher->isInitialised());
        EXPECT_TRUE (stretcher->setSpeedAndPitch (ratio, semitones));
        return stretcher;
    }
}

TEST (TimeStretcherTests, ModeNamesAndStoredNames)
{
    quellmark::testing::TestEngine env;

    const std::pair<int, const char*> names[] = {
        { 0, "" }, { 1, "" }, { 2, "" }, { 3, "SoundTouch (Normal)" }, { 4, "SoundTouch (Better)" },
        { 5, "Melodyne" }, { 6, "Elastique (Pro)" }, { 7, "Elastique (Efficient)" }, { 8, "Elastique (Mobile)" },
        { 9, "Elastique (Monophonic)" }, { 10, "RubberBand (Melodic)" }, { 11, "RubberBand (Percussive)" },
        { 12, "" }, { 40, "" }
    };

    for (auto [mode, name] : names)
    {
        EXPECT_EQ (TimeStretcher::getNameOfMode ((TimeStretcher::Mode) mode), juce::String (name)) << mode;

        // Only the elastique modes and Melodyne read back; the others are disabled.
        const auto expected = (mode == 5 || (mode >= 6 && mode <= 9)) ? mode : 0;
        EXPECT_EQ ((int) TimeStretcher::getModeFromName (env.engine, name), expected) << name;
    }

    const juce::StringArray elastiqueNames { "Elastique (Pro)", "Elastique (Efficient)",
                                             "Elastique (Mobile)", "Elastique (Monophonic)" };
    EXPECT_EQ (getTimeStretchModeNames (env.engine, false), elastiqueNames);
    EXPECT_EQ (getTimeStretchModeNames (env.engine, true), elastiqueNames);
    EXPECT_EQ (TimeStretcher::getModeFromName (env.engine, "elastique (pro)"), TimeStretcher::disabled);

    EXPECT_EQ (semitonesToRatio (0.0f), 1.0f);
    EXPECT_NEAR (semitonesToRatio (12.0f), 2.0f, 1.0e-5f);
    EXPECT_NEAR (semitonesToRatio (-24.0f), 0.25f, 1.0e-6f);
}

TEST (TimeStretcherTests, ModesWithoutBackendStaySilent)
{
    auto check = [] (TimeStretcher& stretcher, const juce::String& what)
    {
        SCOPED_TRACE (what);
        AudioFifo in (2, 1000), out (2, 1000);
        const auto sine = makeSine (440.0, 2, 500);
        in.writeFromBuffer (sine, 0, 500);

        EXPECT_EQ (stretcher.processData (in, 500, out), 0);
        EXPECT_EQ (in.getNumReady(), 500);
        EXPECT_EQ (out.getNumReady(), 0);
        EXPECT_FALSE (stretcher.setSpeedAndPitch (2.0, 0.0f));
        EXPECT_EQ (stretcher.getFramesNeeded(), 0);
        EXPECT_EQ (stretcher.getMaxFramesNeeded(), 0);

        juce::AudioBuffer<float> block (2, blockSize);
        EXPECT_EQ (stretcher.flush (block.getArrayOfWritePointers()), 0);
    };

    TimeStretcher uninitialised;
    check (uninitialised, "before initialise");

    for (auto mode : { 0, 3, 4, 5, 10, 11 })
    {
        TimeStretcher stretcher;
        stretcher.initialise (sampleRate, blockSize, 2, (TimeStretcher::Mode) mode, {}, true);
        EXPECT_FALSE (stretcher.isInitialised());
        check (stretcher, "mode " + juce::String (mode));
    }

    // A backend that cannot start (here: no block size) leaves none behind.
    TimeStretcher failed;
    failed.initialise (sampleRate, 0, 2, TimeStretcher::elastiquePro, {}, true);
    EXPECT_FALSE (failed.isInitialised());
    check (failed, "failed creation");
}

TEST (TimeStretcherTests, StretchChangesLengthAndKeepsPitch)
{
    const auto sine = makeSine (440.0);

    const std::pair<TimeStretcher::Mode, double> cases[] = {
        { TimeStretcher::elastiquePro, 0.5 }, { TimeStretcher::elastiquePro, 1.0 }, { TimeStretcher::elastiquePro, 2.0 },
        { TimeStretcher::elastiqueEfficient, 2.0 }, { TimeStretcher::elastiqueMobile, 0.5 },
        { TimeStretcher::elastiqueMonophonic, 2.0 }
    };

    for (auto [mode, ratio] : cases)
    {
        SCOPED_TRACE ("mode " + juce::String ((int) mode) + ", ratio " + juce::String (ratio));
        auto stretcher = makeStretcher (mode, ratio, 0.0f);
        const auto output = stretchWhole (*stretcher, sine, ratio);

        // The tone starts where the input did and lasts the stretched length.
        const auto sounding = findSounding (output);
        EXPECT_LE (sounding.start, blockSize);
        // The cheaper modes are a little less exact about the length.
        const auto tolerance = mode == TimeStretcher::elastiquePro ? blockSize : 0.02 * 44100 * ratio;
        EXPECT_NEAR (sounding.end - sounding.start, 44100 * ratio, tolerance);

        for (int channel : { 0, 1 })
            EXPECT_NEAR (measureFrequency (output, sounding, channel), 440.0, 440.0 * 0.02);
    }
}

TEST (TimeStretcherTests, PitchShiftKeepsLength)
{
    const auto sine = makeSine (440.0);

    // Shifts beyond two octaves are held at two octaves.
    const std::pair<float, double> cases[] = { { 0.0f, 1.0 }, { 1.0f, 1.0594631 }, { 5.0f, 1.3348399 },
                                               { 12.0f, 2.0 }, { 24.0f, 4.0 }, { -12.0f, 0.5 }, { 36.0f, 4.0 } };

    for (auto [semitones, factor] : cases)
    {
        SCOPED_TRACE ("semitones " + juce::String (semitones));
        auto stretcher = makeStretcher (TimeStretcher::elastiquePro, 1.0, semitones);
        const auto output = stretchWhole (*stretcher, sine, 1.0);

        // Large shifts fade in and out over a longer window.
        const auto sounding = findSounding (output);
        const auto tolerance = std::abs (semitones) <= 12.0f ? 0.05 : 0.12;
        EXPECT_LE (sounding.start, 44100 * tolerance / 2);
        EXPECT_NEAR (sounding.end - sounding.start, 44100, 44100 * tolerance);
        EXPECT_NEAR (measureFrequency (output, sounding), 440.0 * factor, 440.0 * factor * 0.03);
    }
}

TEST (TimeStretcherTests, ProOptionsOnlyAffectTheProMode)
{
    const auto sine = makeSine (440.0, 2, 22050);
    TimeStretcher::ElastiqueProOptions options;
    options.stereoModeMidSide = true;
    options.preserveFormants = true;
    options.syncTimeStretchAndPitchShift = true;

    auto render = [&] (TimeStretcher::Mode mode, TimeStretcher::ElastiqueProOptions o)
    {
        auto stretcher = makeStretcher (mode, 1.5, 7.0f, o);
        return stretchWhole (*stretcher, sine, 1.5);
    };

    for (auto mode : { TimeStretcher::elastiqueEfficient, TimeStretcher::elastiqueMobile, TimeStretcher::elastiqueMonophonic })
    {
        const auto plain = render (mode, {}), withOptions = render (mode, options);
        ASSERT_EQ (plain.getNumSamples(), withOptions.getNumSamples());

        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (plain.getReadPointer (c), withOptions.getReadPointer (c),
                                    sizeof (float) * (size_t) plain.getNumSamples()), 0) << (int) mode;
    }

    // In the Pro mode they change the sound (a pure tone's envelope is its one peak,
    // so keeping the formants keeps energy near the old frequency).
    const auto plain = render (TimeStretcher::elastiquePro, {}), withOptions = render (TimeStretcher::elastiquePro, options);
    ASSERT_EQ (plain.getNumSamples(), withOptions.getNumSamples());
    EXPECT_NE (std::memcmp (plain.getReadPointer (0), withOptions.getReadPointer (0),
                            sizeof (float) * (size_t) plain.getNumSamples()), 0);
    EXPECT_NEAR (measureFrequency (plain, findSounding (plain)), 440.0 * 1.4983, 440.0 * 0.03);
    EXPECT_GT (withOptions.getRMSLevel (0, 0, withOptions.getNumSamples()), 0.001f);
}

TEST (TimeStretcherTests, AudioFifoRing)
{
    juce::AudioBuffer<float> source (1, 8), dest (2, 8);

    for (int i = 0; i < 8; ++i)
        source.setSample (0, i, (float) (i + 1));

    AudioFifo fifo (1, 8);
    EXPECT_TRUE (fifo.writeFromBuffer (source, 0, 0));
    EXPECT_FALSE (fifo.writeFromBuffer (source, 0, 8));
    EXPECT_TRUE (fifo.writeFromBuffer (source, 0, 7));
    EXPECT_FALSE (fifo.writeFromBuffer (source, 0, 1));
    EXPECT_TRUE (fifo.readAudio (dest, 0, 3));
    EXPECT_TRUE (fifo.writeFromBuffer (source, 0, 3)); // wraps round the end
    EXPECT_EQ (fifo.getNumReady(), 7);

    EXPECT_FALSE (fifo.readAudio (dest, 0, 8));
    EXPECT_EQ (fifo.getNumReady(), 7);
    EXPECT_TRUE (fifo.readAudio (dest, 0, 7));

    // A mono ring fills every destination channel.
    const float expected[] = { 4, 5, 6, 7, 1, 2, 3 };

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (dest.getSample (0, i), expected[i]) << i;
        EXPECT_EQ (dest.getSample (1, i), expected[i]) << i;
    }

    // Writing mono into a stereo ring puts zeros in the second channel.
    AudioFifo stereo (2, 16);
    juce::AudioBuffer<float> out (2, 4);
    out.clear();
    EXPECT_TRUE (stereo.writeFromBuffer (source, 2, 4));
    EXPECT_TRUE (stereo.readAudio (out, 0, 4));

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (out.getSample (0, i), (float) (i + 3));
        EXPECT_EQ (out.getSample (1, i), 0.0f);
    }
}
