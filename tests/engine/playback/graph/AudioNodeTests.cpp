#include "engine/audio_files/AudioFileManager.h"
#include "engine/playback/graph/CombiningAudioNode.h"
#include "engine/playback/graph/FadeInOutAudioNode.h"
#include "engine/playback/graph/WaveAudioNode.h"
#include "tests/common/TestEngine.h"
#include "tests/engine/playback/graph/NodeTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quellmark::engine;
using quellmark::testing::TestEngine;
using quellmark::testing::ConstantNode;
using quellmark::testing::renderNode;

namespace
{
    TimePosition at (double s)          { return TimePosition::fromUnits (s); }
    TimeRange range (double s, double e) { return { at (s), at (e) }; }
}

//==============================================================================
TEST (WaveAudioNode, PlaysTheFileAtItsOffsetSpeedAndLoop)
{
    TestEngine test;
    constexpr double rate = 1000.0;
    constexpr int fileFrames = 2000;
    const auto signal = quellmark::testing::signals::pattern (2, fileFrames);
    const auto file = test.writeAudioFile ("signal.wav", signal, 16, rate);

    auto sourceAt = [&] (int channel, double frame)
    {
        if (frame < 0.0 || frame >= fileFrames - 1)
            return frame >= 0.0 && frame < fileFrames ? signal.getSample (channel, (int) frame) : 0.0f;

        const int i = (int) frame;
        const auto frac = (float) (frame - i);
        return signal.getSample (channel, i) + frac * (signal.getSample (channel, i + 1) - signal.getSample (channel, i));
    };

    struct Case
    {
        const char* name;
        TimeRange editTime;
        double offset;
        TimeRange loop;
        float level;
        double speed;
    };

    const Case cases[] =
    {
        { "offset",          range (0.5, 1.5), 0.1, {},               1.0f, 1.0 },
        { "loop range",      range (0.2, 1.8), 0.05, range (0.3, 0.4), 1.0f, 1.0 },
        { "level",           range (0.0, 2.0), 0.0, {},               0.5f, 1.0 },
        { "half speed",      range (0.0, 2.0), 0.0, {},               1.0f, 0.5 },
    };

    for (const auto& c : cases)
    {
        WaveAudioNode node (file, c.editTime, TimeDuration::fromUnits (c.offset), c.loop, c.level, c.speed,
                            juce::AudioChannelSet::stereo());

        NodeProperties props;
        node.getNodeProperties (props);
        EXPECT_TRUE (props.hasAudio);
        EXPECT_EQ (props.numberOfChannels, 2);

        OfflinePlayHead playHead;
        playHead.play (range (0.0, 2.0), false);
        const auto out = renderNode (node, playHead, rate, 2000, 128);

        for (int i = 0; i < 2000; ++i)
        {
            const double t = i / rate;
            double expected0 = 0.0, expected1 = 0.0;

            if (c.editTime.contains (at (t)))
            {
                // In frames, so that whole frames stay whole.
                double frame = (c.offset + (t - c.editTime.getStart().inUnits()) * c.speed) * rate;

                if (std::abs (frame - std::round (frame)) < 1.0e-6)
                    frame = std::round (frame);

                if (! c.loop.isEmpty())
                    frame = std::round (c.loop.getStart().inUnits() * rate)
                              + std::fmod (frame, std::round (c.loop.getLength().inUnits() * rate));

                expected0 = c.level * sourceAt (0, frame);
                expected1 = c.level * sourceAt (1, frame);
            }

            ASSERT_NEAR (out.getSample (0, i), expected0, 1.0e-4) << c.name << " at sample " << i;
            ASSERT_NEAR (out.getSample (1, i), expected1, 1.0e-4) << c.name << " at sample " << i;
        }
    }
}

TEST (WaveAudioNode, AMissingFilePlaysSilence)
{
    TestEngine test;
    WaveAudioNode node (AudioFile (test.engine, test.folder.getChildFile ("missing.wav")), range (0.0, 1.0),
                        {}, {}, 1.0f, 1.0, juce::AudioChannelSet::stereo());

    OfflinePlayHead playHead;
    playHead.play (range (0.0, 1.0), false);
    const auto out = renderNode (node, playHead, 1000.0, 500, 100, 0.75f);
    EXPECT_EQ (out.getMagnitude (0, 500), 0.0f);
}

//==============================================================================
TEST (CombiningAudioNode, SumsItsInputsEachInItsOwnRange)
{
    CombiningAudioNode combining;
    auto first = std::make_unique<ConstantNode> (1.0f);
    auto second = std::make_unique<ConstantNode> (10.0f);
    auto* outside = new ConstantNode (100.0f);
    combining.addInput (range (0.0, 0.5), std::move (first));
    combining.addInput (range (0.25, 0.9), std::move (second));
    combining.addInput (range (5.0, 6.0), std::unique_ptr<AudioNode> (outside));

    int visited = 0;
    combining.visitTree ([&] (AudioNode&) { ++visited; });
    EXPECT_EQ (visited, 4);

    for (const bool mixing : { false, true })
    {
        OfflinePlayHead playHead;
        playHead.play (range (0.0, 1.0), false);
        const float initial = 3.0f;
        const auto out = renderNode (combining, playHead, 100.0, 100, 30, initial, mixing);

        for (int i = 0; i < 100; ++i)
        {
            const float expected = (mixing ? initial : 0.0f) + (i < 50 ? 1.0f : 0.0f) + (i >= 25 && i < 90 ? 10.0f : 0.0f);
            ASSERT_FLOAT_EQ (out.getSample (0, i), expected) << "sample " << i << (mixing ? " mixing" : "");
            ASSERT_FLOAT_EQ (out.getSample (1, i), expected) << "sample " << i << (mixing ? " mixing" : "");
        }
    }

    EXPECT_EQ (outside->numRenders, 0);
}

TEST (CombiningAudioNode, AnInputInTheLoopPlaysOnBothSidesOfTheWrap)
{
    CombiningAudioNode combining;
    combining.addInput (range (1.0, 1.2), std::make_unique<ConstantNode> (1.0f));
    combining.addInput (range (1.8, 2.0), std::make_unique<ConstantNode> (2.0f));

    // Looping 1 s to 2 s; stream time t plays edit time t until the wrap.
    OfflinePlayHead playHead;
    playHead.setCurrentStreamTime (1.0);
    playHead.play (range (1.0, 2.0), true);

    juce::AudioBuffer<float> block (2, 100);
    BlockRenderContext rc;
    rc.setPlayHead (&playHead);
    rc.destBuffer = &block;
    rc.destBufferChannels = juce::AudioChannelSet::stereo();
    rc.streamTime = range (1.9, 2.1);
    rc.bufferNumSamples = 100;
    combining.renderReplacing (rc);

    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ (block.getSample (0, i), i < 50 ? 2.0f : 1.0f) << "sample " << i;
}

//==============================================================================
TEST (FadeInOutAudioNode, GivesTheGainOfItsCurves)
{
    struct Case
    {
        const char* name;
        AudioFadeCurve::Type type;
        bool clear;
    };

    const Case cases[] =
    {
        { "linear, cleared",  AudioFadeCurve::linear, true },
        { "linear, kept",     AudioFadeCurve::linear, false },
        { "convex, cleared",  AudioFadeCurve::convex, true },
    };

    // At 100 samples a second: fade in from 0.2 s to 0.4 s, out from 0.6 s to 0.8 s.
    for (const auto& c : cases)
    {
        for (const bool mixing : { false, true })
        {
            FadeInOutAudioNode fade (std::make_unique<ConstantNode> (1.0f), range (0.2, 0.4), range (0.6, 0.8),
                                     c.type, c.type, c.clear);

            OfflinePlayHead playHead;
            playHead.play (range (0.0, 1.0), false);
            const auto out = renderNode (fade, playHead, 100.0, 100, 32, mixing ? 0.5f : 0.0f, mixing);

            for (int i = 0; i < 100; ++i)
            {
                const double t = i / 100.0;
                double gain = 1.0;

                if (t < 0.2)        gain = c.clear ? 0.0 : 1.0;
                else if (t < 0.4)   gain = AudioFadeCurve::alphaToGain ((float) ((t - 0.2) / 0.2), c.type);
                else if (t < 0.6)   gain = 1.0;
                else if (t < 0.8)   gain = AudioFadeCurve::alphaToGain ((float) ((0.8 - t) / 0.2), c.type);
                else                gain = c.clear ? 0.0 : 1.0;

                ASSERT_NEAR (out.getSample (0, i), gain + (mixing ? 0.5 : 0.0), 1.0e-5)
                    << c.name << (mixing ? " mixing" : "") << " at sample " << i;
            }
        }
    }
}
