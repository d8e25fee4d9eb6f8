#include "engine/playback/graph/SpeedRampAudioNode.h"
#include "tests/engine/playback/graph/NodeTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quellmark::engine;
using quellmark::testing::renderNode;

namespace
{
    TimePosition at (double s)              { return TimePosition::fromUnits (s); }
    TimeRange range (double s, double e)    { return { at (s), at (e) }; }

    /** Plays the source time itself: each sample is the stream time it was asked for.
        Notes every request. */
    struct SourceTimeNode  : public AudioNode
    {
        struct Request
        {
            TimeRange streamTime;
            int numSamples;
            bool mixing;
        };

        void getNodeProperties (NodeProperties& p) override
        {
            p.hasAudio = true;
            p.numberOfChannels = juce::jmax (p.numberOfChannels, 2);
        }

        void prepareNodeToPlay (const NodePlayInfo&) override                       {}
        bool shouldStayInTree (bool keepAudio, bool) override                       { return keepAudio; }
        void releaseNodeResources() override                                        {}
        void visitTree (const std::function<void (AudioNode&)>& v) override         { v (*this); }
        bool isReady() override                                                     { return true; }

        void renderReplacing (const BlockRenderContext& rc) override    { render (rc, false); }
        void renderMixing (const BlockRenderContext& rc) override       { render (rc, true); }

        void render (const BlockRenderContext& rc, bool mixing)
        {
            requests.push_back ({ rc.streamTime, rc.bufferNumSamples, mixing });
            const int n = rc.bufferNumSamples;

            for (int c = 0; c < rc.destBuffer->getNumChannels(); ++c)
            {
                for (int i = 0; i < n; ++i)
                {
                    const auto t = (float) (rc.streamTime.getStart().inUnits() + rc.streamTime.getLength().inUnits() * i / n);
                    auto& sample = rc.destBuffer->getWritePointer (c, rc.bufferStartSample)[i];
                    sample = mixing ? sample + t : t;
                }
            }
        }

        std::vector<Request> requests;
    };

    using Direction = SpeedRampAudioNode::Direction;
}

//==============================================================================
TEST (SpeedRampAudioNode, RampPositionFollowsEachCurve)
{
    struct Case { int type; Direction direction; double at0, atHalf, at1; };
    const double twoOverPi = 0.6366197723675814;

    const Case cases[] =
    {
        { 1, Direction::up,     0.5,                0.625,      1.0 },
        { 1, Direction::down,   0.0,                0.375,      0.5 },
        { 2, Direction::up,     1.0 - twoOverPi,    0.5498418,  1.0 },
        { 2, Direction::down,   0.0,                0.4501582,  twoOverPi },
        { 3, Direction::up,     twoOverPi,          0.6864616,  1.0 },
        { 3, Direction::down,   0.0,                0.3135384,  1.0 - twoOverPi },
        { 4, Direction::up,     0.5,                0.5908451,  1.0 },
        { 4, Direction::down,   0.0,                0.4091549,  0.5 },
        { 7, Direction::up,     0.5,                0.625,      1.0 },     // unknown: linear
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + (c.direction == Direction::up ? " up" : " down"));
        const auto type = (AudioFadeCurve::Type) c.type;

        EXPECT_NEAR (SpeedRampAudioNode::rampPosition (type, 0.0, c.direction), c.at0, 1.0e-7);
        EXPECT_NEAR (SpeedRampAudioNode::rampPosition (type, 0.5, c.direction), c.atHalf, 1.0e-7);
        EXPECT_NEAR (SpeedRampAudioNode::rampPosition (type, 1.0, c.direction), c.at1, 1.0e-7);

        // The playback speed: from standstill up to normal, or from normal down to standstill.
        constexpr double dx = 1.0e-6;
        const double speedAtStart = (SpeedRampAudioNode::rampPosition (type, dx, c.direction) - c.at0) / dx;
        const double speedAtEnd = (c.at1 - SpeedRampAudioNode::rampPosition (type, 1.0 - dx, c.direction)) / dx;
        EXPECT_NEAR (speedAtStart, c.direction == Direction::up ? 0.0 : 1.0, 1.0e-4);
        EXPECT_NEAR (speedAtEnd, c.direction == Direction::up ? 1.0 : 0.0, 1.0e-4);
    }
}

TEST (SpeedRampAudioNode, PlaysTheSourceAlongTheRamps)
{
    // Small blocks, so the one rate per block follows the curve closely.
    constexpr double rate = 1000.0;
    constexpr int blockSize = 16, numSamples = 5000;

    struct Case
    {
        const char* name;
        TimeRange up, down;
        AudioFadeCurve::Type upType, downType;
    };

    const Case cases[] =
    {
        { "linear tape start",  range (1.0, 3.0), {},                AudioFadeCurve::linear,  AudioFadeCurve::linear },
        { "linear tape stop",   {},               range (1.0, 3.0), AudioFadeCurve::linear,  AudioFadeCurve::linear },
        { "both, curved",       range (0.5, 1.5), range (3.0, 4.2), AudioFadeCurve::sCurve,  AudioFadeCurve::convex },
        { "both, concave",      range (0.0, 2.0), range (2.5, 3.0), AudioFadeCurve::concave, AudioFadeCurve::concave },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto source = std::make_unique<SourceTimeNode>();
        SpeedRampAudioNode node (std::move (source), c.up, c.down, c.upType, c.downType);
        OfflinePlayHead playHead;
        playHead.play (range (0.0, 100.0), false);
        const auto out = renderNode (node, playHead, rate, numSamples, blockSize);

        auto expectedAt = [&] (double t)
        {
            for (auto [ramp, type, direction] : { std::tuple (c.up, c.upType, Direction::up),
                                                  std::tuple (c.down, c.downType, Direction::down) })
            {
                if (! ramp.isEmpty() && ramp.contains (at (t)))
                {
                    const double len = ramp.getLength().inUnits();
                    const double x = (t - ramp.getStart().inUnits()) / len;
                    return ramp.getStart().inUnits() + len * SpeedRampAudioNode::rampPosition (type, x, direction);
                }
            }

            return t;
        };

        for (int i = 0; i < numSamples; ++i)
            ASSERT_NEAR (out.getSample (0, i), expectedAt (i / rate), 1.0e-3) << "sample " << i;
    }
}

TEST (SpeedRampAudioNode, ATwoSecondLinearRampPlaysOneSecondOfSource)
{
    // Tape start from 10 s: the output covers 10 .. 12, the source played is 11 .. 12;
    // a tape stop over the same range plays 10 .. 11.
    constexpr double rate = 1000.0;

    for (auto direction : { Direction::up, Direction::down })
    {
        auto source = std::make_unique<SourceTimeNode>();
        auto* sourceNode = source.get();
        const bool up = direction == Direction::up;
        SpeedRampAudioNode node (std::move (source), up ? range (10.0, 12.0) : TimeRange(),
                                 up ? TimeRange() : range (10.0, 12.0), AudioFadeCurve::linear, AudioFadeCurve::linear);

        OfflinePlayHead playHead;
        playHead.play (range (0.0, 100.0), false);     // stream time is edit time

        // One block for the whole ramp: the input is asked for the source range at once.
        NodePlayInfo info;
        info.sampleRate = rate;
        info.blockSizeSamples = 2000;
        info.playhead = &playHead;
        node.prepareNodeToPlay (info);

        juce::AudioBuffer<float> buffer (2, 2000);
        BlockRenderContext rc;
        rc.setPlayHead (&playHead);
        rc.destBuffer = &buffer;
        rc.destBufferChannels = juce::AudioChannelSet::stereo();
        rc.bufferNumSamples = 2000;
        rc.streamTime = range (10.0, 12.0);
        rc.isRendering = true;
        node.renderReplacing (rc);

        ASSERT_EQ (sourceNode->requests.size(), 1u);
        EXPECT_EQ (sourceNode->requests[0].numSamples, 2000);
        EXPECT_NEAR (sourceNode->requests[0].streamTime.getStart().inUnits(), up ? 11.0 : 10.0, 1.0e-9);
        EXPECT_NEAR (sourceNode->requests[0].streamTime.getEnd().inUnits(), up ? 12.0 : 11.0, 1.0e-9);
    }
}

TEST (SpeedRampAudioNode, SplitsABlockThatHoldsTheEndOfOneRampAndTheStartOfTheOther)
{
    constexpr double rate = 10000.0;
    constexpr int blockSize = 1024;
    const auto up = range (0.05, 0.12), down = range (0.15, 0.3);

    auto source = std::make_unique<SourceTimeNode>();
    auto* sourceNode = source.get();
    SpeedRampAudioNode node (std::move (source), up, down, AudioFadeCurve::linear, AudioFadeCurve::sCurve);

    OfflinePlayHead playHead;
    playHead.play (range (0.0, 10.0), false);
    renderNode (node, playHead, rate, 2 * blockSize, blockSize);

    // The second block, 0.1024 .. 0.2048 s: the rest of the ramp up (176 samples), normal
    // playback up to the ramp-down start (300), then the ramp down (548).
    const double blockStart = 0.1024, blockEnd = 0.2048;
    const double v = SpeedRampAudioNode::rampPosition (AudioFadeCurve::linear, (blockStart - 0.05) / 0.07, Direction::up);
    const double w = SpeedRampAudioNode::rampPosition (AudioFadeCurve::sCurve, (blockEnd - 0.15) / 0.15, Direction::down);

    struct Expected { int numSamples; double start, end; };
    const Expected expected[] =
    {
        { 176, 0.05 + 0.07 * v,  0.12 },
        { 300, 0.12,             0.15 },
        { 548, 0.15,             0.15 + 0.15 * w },
    };

    // The first block holds the ramp-up start: before it (500) and inside it (524).
    ASSERT_EQ (sourceNode->requests.size(), 5u);
    EXPECT_EQ (sourceNode->requests[0].numSamples, 500);
    EXPECT_EQ (sourceNode->requests[1].numSamples, 524);

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& r = sourceNode->requests[i + 2];
        SCOPED_TRACE (i);
        EXPECT_EQ (r.numSamples, expected[i].numSamples);
        EXPECT_NEAR (r.streamTime.getStart().inUnits(), expected[i].start, 1.0e-9);
        EXPECT_NEAR (r.streamTime.getEnd().inUnits(), expected[i].end, 1.0e-9);
    }
}

TEST (SpeedRampAudioNode, BlocksAwayFromTheRampsGoStraightToTheInput)
{
    for (bool mixing : { false, true })
    {
        SCOPED_TRACE (mixing ? "mixing" : "replacing");

        auto source = std::make_unique<SourceTimeNode>();
        auto* sourceNode = source.get();
        SpeedRampAudioNode node (std::move (source), range (1.0, 2.0), range (3.0, 4.0),
                                 AudioFadeCurve::linear, AudioFadeCurve::linear);

        OfflinePlayHead playHead;
        playHead.play (range (0.0, 10.0), false);
        const auto out = renderNode (node, playHead, 1000.0, 1000, 100, 0.0f, mixing);

        ASSERT_EQ (sourceNode->requests.size(), 10u);

        for (int b = 0; b < 10; ++b)
        {
            EXPECT_EQ (sourceNode->requests[(size_t) b].mixing, mixing);
            EXPECT_EQ (sourceNode->requests[(size_t) b].numSamples, 100);
            EXPECT_NEAR (sourceNode->requests[(size_t) b].streamTime.getStart().inUnits(), b * 0.1, 1.0e-9);
        }

        EXPECT_NEAR (out.getSample (0, 500), 0.5f, 1.0e-6f);
    }
}

TEST (SpeedRampAudioNode, MixingAddsTheRampedAudio)
{
    SpeedRampAudioNode node (std::make_unique<SourceTimeNode>(), range (0.0, 1.0), {},
                             AudioFadeCurve::linear, AudioFadeCurve::linear);
    OfflinePlayHead playHead;
    playHead.play (range (0.0, 10.0), false);
    const auto out = renderNode (node, playHead, 1000.0, 1000, 1000, 0.25f, true);

    // One block over the whole ramp: source 0.5 .. 1 spread over the second.
    EXPECT_NEAR (out.getSample (0, 0), 0.25f + 0.5f, 1.0e-6f);
    EXPECT_NEAR (out.getSample (0, 500), 0.25f + 0.75f, 1.0e-6f);
}

TEST (SpeedRampAudioNode, EverySampleOfABlockIsWrittenOnceWhateverTheRounding)
{
    // Blocks of 4 samples at 1 kHz whose stretches before, inside and after the ramp
    // round to 3 samples (1.4, 1.4, 1.2) or to 5 (1.6, 1.6, 0.8): the last stretch takes
    // up the difference, so no stale sample is left and nothing is written past the block.
    for (auto ramp : { range (0.0014, 0.0028), range (0.0016, 0.0032) })
    {
        SCOPED_TRACE (ramp.getStart().inUnits());

        auto source = std::make_unique<SourceTimeNode>();
        auto* sourceNode = source.get();
        SpeedRampAudioNode node (std::move (source), ramp, {}, AudioFadeCurve::linear, AudioFadeCurve::linear);

        OfflinePlayHead playHead;
        playHead.play (range (0.0, 10.0), false);
        const auto out = renderNode (node, playHead, 1000.0, 4, 4, 99.0f);

        int numRendered = 0;

        for (auto& r : sourceNode->requests)
            numRendered += r.numSamples;

        EXPECT_EQ (numRendered, 4);

        for (int i = 0; i < 4; ++i)
            EXPECT_LT (out.getSample (0, i), 0.01f) << "sample " << i;
    }
}
