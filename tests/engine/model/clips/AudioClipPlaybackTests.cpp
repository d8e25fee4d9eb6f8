#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/graph/FadeInOutAudioNode.h"
#include "engine/playback/graph/WaveAudioNode.h"
#include "tests/common/TestEngine.h"
#include "tests/engine/playback/graph/NodeTestHelpers.h"
#include "tests/common/AudioTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

// An audio clip rendered offline through the block-based nodes, as playback hears it:
// the clip's playback file over the clip's time, from its offset, looping over its loop
// range, at its speed and gain, faded in and out with its own fades and curves.

using namespace quellmark::engine;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    constexpr double rate = 44100.0;

    TimePosition at (double s)              { return TimePosition::fromUnits (s); }

    /** A ramp that repeats every 200 frames: every frame tells where in the source it
        came from, and straight lines survive linear interpolation exactly. */
    juce::AudioBuffer<float> makeRamp (int numFrames)
    {
        juce::AudioBuffer<float> b (2, numFrames);

        for (int i = 0; i < numFrames; ++i)
        {
            b.setSample (0, i, (float) (i % 200) / 256.0f);
            b.setSample (1, i, -(float) (i % 200) / 256.0f);
        }

        return b;
    }

    juce::File writeWav (const juce::File& f, const juce::AudioBuffer<float>& signal)
    {
        EXPECT_TRUE (quellmark::testing::writeWavFile (f, signal, rate, 32));
        return f;
    }

    std::unique_ptr<AudioNode> createPlaybackNode (AudioClipBase& clip)
    {
        const auto pos = clip.getPosition();
        const auto time = pos.time;

        auto node = std::unique_ptr<AudioNode> (new WaveAudioNode (clip.getPlaybackProxyFile(), time, pos.offset,
                                                                   clip.isLooping() ? clip.getLoopRange() : TimeRange(),
                                                                   juce::Decibels::decibelsToGain (clip.getGainDb()),
                                                                   clip.getSpeedRatio(), juce::AudioChannelSet::stereo()));

        const TimeRange fadeIn { time.getStart(), time.getStart() + clip.getFadeIn() };
        const TimeRange fadeOut { time.getEnd() - clip.getFadeOut(), time.getEnd() };

        if (fadeIn.isEmpty() && fadeOut.isEmpty())
            return node;

        return std::make_unique<FadeInOutAudioNode> (std::move (node), fadeIn, fadeOut,
                                                     (AudioFadeCurve::Type) clip.getFadeInType(),
                                                     (AudioFadeCurve::Type) clip.getFadeOutType(), true);
    }

    /** Both channels of the clip's playback, from edit time 0. */
    juce::AudioBuffer<float> renderClip (AudioClipBase& clip, double seconds)
    {
        const int numSamples = (int) (seconds * rate);
        auto node = createPlaybackNode (clip);
        OfflinePlayHead playHead;
        playHead.play ({ at (0.0), at (seconds) }, false);

        // renderNode hands back both channels of its blocks.
        return quellmark::testing::renderNode (*node, playHead, rate, numSamples, 512);
    }

    struct AudioClipPlaybackTest  : public ::testing::Test
    {
        WaveAudioClip& addClip (const juce::File& source, double start, double end)
        {
            auto* clip = insertWaveClipForFile (*edit.owner, "Played", source, { { at (start), at (end) }, {} },
                                                DeleteExistingClips::no);
            EXPECT_NE (clip, nullptr);
            return *clip;
        }

        quellmark::testing::TestEdit edit;
        juce::File folder { quellmark::testing::createTemporaryFolder ("clip-playback") };
    };
}

TEST_F (AudioClipPlaybackTest, FadesLoopsSpeedAndGainShapeWhatTheClipPlays)
{
    constexpr int sourceFrames = 44100;
    const auto signal = makeRamp (sourceFrames);
    const auto source = writeWav (folder.getChildFile ("ramp.wav"), signal);

    // The source sample at a fractional frame, linearly interpolated.
    auto sourceAt = [&] (int channel, double frame) -> double
    {
        if (frame < 0.0 || frame > sourceFrames - 1)
            return 0.0;

        const int i = (int) frame;
        const double frac = frame - i;
        const double a = signal.getSample (channel, i);
        return frac == 0.0 ? a : a + frac * (signal.getSample (channel, i + 1) - a);
    };

    struct Case
    {
        const char* name;
        double start, end, offset;
        double fadeIn, fadeOut;
        int fadeInType, fadeOutType;
        double loopStart, loopLength;   // a loop length of 0: no loop
        double speed;
        float gainDb;
    };

    const Case cases[] =
    {
        { "plain, from an offset",      0.1, 0.5, 0.2,   0.0,  0.0,  1, 1,  0.0,  0.0,  1.0,  0.0f },
        { "linear fades",               0.1, 0.5, 0.0,   0.1,  0.05, 1, 1,  0.0,  0.0,  1.0,  0.0f },
        { "convex in, concave out",     0.0, 0.4, 0.1,   0.05, 0.2,  2, 3,  0.0,  0.0,  1.0,  0.0f },
        { "looping a tenth of a second", 0.05, 0.6, 0.02, 0.0,  0.0,  1, 1,  0.3,  0.1,  1.0,  0.0f },
        { "at 1.5 times the speed",     0.0, 0.5, 0.1,   0.0,  0.0,  1, 1,  0.0,  0.0,  1.5,  0.0f },
        { "6 dB down with fades",       0.2, 0.6, 0.0,   0.1,  0.1,  1, 2,  0.0,  0.0,  1.0, -6.0f },
    };

    auto curve = [] (int type, double x)
    {
        x = juce::jlimit (0.0, 1.0, x);

        switch (type)
        {
            case 2:  return std::sin (x * juce::MathConstants<double>::halfPi);
            case 3:  return 1.0 - std::cos (x * juce::MathConstants<double>::halfPi);
            default: return x;
        }
    };

    for (const auto& c : cases)
    {
        edit.owner->state.removeAllChildren (nullptr);
        auto& clip = addClip (source, c.start, c.end);
        clip.setOffset (TimeDuration::fromUnits (c.offset));
        clip.setStretchMode (TimeStretcher::disabled);

        if (c.speed != 1.0)
            clip.setSpeedRatio (c.speed);

        if (c.loopLength > 0.0)
            clip.setLoopRange ({ at (c.loopStart), TimeDuration::fromUnits (c.loopLength) });

        // The setters may change the clip's length and offset; the expectation follows the clip.
        clip.setPosition ({ { at (c.start), at (c.end) }, TimeDuration::fromUnits (c.offset) });
        clip.setFadeIn (TimeDuration::fromUnits (c.fadeIn));
        clip.setFadeOut (TimeDuration::fromUnits (c.fadeOut));
        clip.state.setProperty (IDs::fadeInType, c.fadeInType, nullptr);
        clip.state.setProperty (IDs::fadeOutType, c.fadeOutType, nullptr);
        clip.setGainDecibels (c.gainDb);

        ASSERT_FALSE (clip.requiresProxy()) << c.name;
        ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! clip.isProxyCheckPending(); })) << c.name;
        ASSERT_EQ (clip.getPlaybackProxyFile().getFile(), source) << c.name;
        ASSERT_EQ (clip.isLooping(), c.loopLength > 0.0) << c.name;
        ASSERT_NEAR (clip.getSpeedRatio(), c.speed, 1.0e-9) << c.name;
        ASSERT_NEAR (clip.getFadeIn().inUnits(), c.fadeIn, 1.0e-9) << c.name;
        ASSERT_NEAR (clip.getFadeOut().inUnits(), c.fadeOut, 1.0e-9) << c.name;

        const auto out = renderClip (clip, 0.7);
        const double gain = juce::Decibels::decibelsToGain ((double) c.gainDb);
        const auto loopFrames = std::round (c.loopLength * rate);

        for (int i = 0; i < out.getNumSamples(); i += 7)
        {
            const double t = i / rate;
            double expected[2] = { 0.0, 0.0 };

            if (t >= c.start && t < c.end)
            {
                double frame = std::round ((c.offset + (t - c.start) * c.speed) * rate * 1.0e6) / 1.0e6;

                if (loopFrames > 0.0)
                    frame = std::round (c.loopStart * rate) + std::fmod (frame, loopFrames);

                double level = gain;

                if (c.fadeIn > 0.0 && t < c.start + c.fadeIn)
                    level *= curve (c.fadeInType, (t - c.start) / c.fadeIn);

                if (c.fadeOut > 0.0 && t > c.end - c.fadeOut)
                    level *= curve (c.fadeOutType, (c.end - t) / c.fadeOut);

                for (int ch = 0; ch < 2; ++ch)
                    expected[ch] = level * sourceAt (ch, frame);
            }

            // A fade's gain steps once per sample, so allow one sample of its slope.
            const double tolerance = 2.0e-3;
            ASSERT_NEAR (out.getSample (0, i), expected[0], tolerance) << c.name << " at " << t << " s";
            ASSERT_NEAR (out.getSample (1, i), expected[1], tolerance) << c.name << " at " << t << " s";
        }
    }
}

TEST_F (AudioClipPlaybackTest, AWarpedClipPlaysItsRenderedSourceWithTheMarkersMoved)
{
    // Silence with one short burst at 0.75 s of the source.
    constexpr int sourceFrames = 44100;
    juce::AudioBuffer<float> signal (2, sourceFrames);
    signal.clear();

    for (int i = 0; i < 441; ++i)
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample (ch, (int) (0.75 * rate) + i,
                              0.8f * std::sin (juce::MathConstants<float>::twoPi * 441.0f * (float) i / (float) rate));

    const auto source = writeWav (folder.getChildFile ("burst.wav"), signal);
    auto& clip = addClip (source, 0.5, 2.5);
    clip.setStretchMode (TimeStretcher::elastiquePro);

    auto wtm = clip.getWarpTimeManager();
    ASSERT_NE (wtm, nullptr);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return wtm->getNumMarkers() >= 2; }));

    // The first half keeps its time; the second half plays at half speed, so the burst
    // moves from 0.75 s to 0.5 + 0.25 * 2 = 1.0 s of the clip.
    wtm->insertMarker (WarpMarker (at (0.5), at (0.5)));
    wtm->setWarpEndMarkerTime (at (1.5));
    wtm->moveMarker (wtm->getNumMarkers() - 1, at (1.5));
    clip.state.setProperty (IDs::warpTime, true, nullptr);
    ASSERT_TRUE (clip.wantsRenderedSource());

    ASSERT_TRUE (runDispatchLoopUntil ([&]
    {
        return ! clip.isProxyCheckPending() && clip.getRenderJob() == nullptr
                && clip.getPlayedAudioFile().getInfo().sampleRate > 0.0;
    }, 30000));

    ASSERT_FALSE (clip.hasRenderFailed());
    const auto played = clip.getPlaybackProxyFile();
    EXPECT_NE (played.getFile(), source);
    EXPECT_NEAR (played.getLength(), 1.5, 0.01);

    const auto out = renderClip (clip, 2.5);

    auto rmsAt = [&] (double t) { return out.getRMSLevel (0, (int) (t * rate), 441); };

    // Loud where the burst was moved to, quiet where it used to be and elsewhere.
    EXPECT_GT (rmsAt (0.5 + 1.0), 0.2);
    EXPECT_LT (rmsAt (0.5 + 0.75), 0.02);
    EXPECT_LT (rmsAt (0.5 + 0.3), 0.02);
    EXPECT_LT (rmsAt (0.5 + 1.3), 0.02);

    // Nothing before the clip starts or after its played source ends.
    EXPECT_EQ (out.getMagnitude (0, 0, (int) (0.5 * rate)), 0.0f);
    EXPECT_EQ (out.getMagnitude (0, (int) (2.01 * rate), (int) (0.4 * rate)), 0.0f);
}
