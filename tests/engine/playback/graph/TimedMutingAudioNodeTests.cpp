#include "engine/playback/graph/FadeInOutAudioNode.h"
#include "engine/playback/graph/TimedMutingAudioNode.h"
#include "tests/engine/playback/graph/NodeTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quellmark::engine;
using quellmark::testing::ConstantNode;
using quellmark::testing::renderNode;

namespace
{
    TimePosition at (double s)              { return TimePosition::fromUnits (s); }
    TimeRange range (double s, double e)    { return { at (s), at (e) }; }
}

//==============================================================================
TEST (TimedMutingAudioNode, SilencesTheSamplesInsideItsRanges)
{
    constexpr double rate = 1000.0;
    constexpr int blockSize = 100, numSamples = 300;

    struct Case
    {
        const char* name;
        juce::Array<TimeRange> mutes;
        std::vector<std::pair<int, int>> silent;     // [first, end) sample ranges
    };

    const Case cases[] =
    {
        { "a whole block",              { range (0.1, 0.2) },                       { { 100, 200 } } },
        { "a block's second half",      { range (0.25, 0.3) },                      { { 250, 300 } } },
        { "across a block boundary",    { range (0.05, 0.15) },                     { { 50, 150 } } },
        { "to the nearest sample",      { range (0.1234, 0.15) },                   { { 123, 150 } } },
        { "several ranges",             { range (0.0, 0.01), range (0.02, 0.03),
                                          range (0.29, 10.0) },                     { { 0, 10 }, { 20, 30 }, { 290, 300 } } },
        { "before and after",           { range (-1.0, 0.0), range (0.3, 1.0) },   {} },
        { "everything",                 { range (0.0, std::numeric_limits<double>::max()) }, { { 0, 300 } } },
    };

    for (const auto& c : cases)
    {
        for (bool mixing : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (mixing ? ", mixing" : ", replacing"));

            TimedMutingAudioNode node (std::make_unique<ConstantNode> (1.0f), c.mutes);
            OfflinePlayHead playHead;
            playHead.play (range (0.0, 10.0), false);

            // Mixing adds the muted result to what the buffer held.
            const float initial = mixing ? 0.5f : 0.0f;
            const auto out = renderNode (node, playHead, rate, numSamples, blockSize, initial, mixing);

            for (int i = 0; i < numSamples; ++i)
            {
                bool silent = false;

                for (auto [first, end] : c.silent)
                    silent = silent || (i >= first && i < end);

                const float expected = initial + (silent ? 0.0f : 1.0f);
                ASSERT_EQ (out.getSample (0, i), expected) << "sample " << i;
                ASSERT_EQ (out.getSample (1, i), expected) << "sample " << i;
            }
        }
    }
}

TEST (TimedMutingAudioNode, LeavesTheAudioAloneWhileThePlayHeadIsStopped)
{
    TimedMutingAudioNode node (std::make_unique<ConstantNode> (1.0f), { range (0.0, 1.0) });
    OfflinePlayHead playHead;
    playHead.play (range (0.0, 10.0), false);
    playHead.stop();

    const auto out = renderNode (node, playHead, 1000.0, 200, 100);

    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (out.getSample (0, i), 1.0f) << "sample " << i;
}

//==============================================================================
TEST (WrapWithMuting, BuildsOnlyTheNodesItNeeds)
{
    auto constant = std::make_unique<ConstantNode> (1.0f);
    auto* original = constant.get();

    // No mute ranges: the node itself.
    auto wrapped = wrapWithMuting (std::move (constant), {}, { range (0.0, 1.0) }, TimeDuration::fromUnits (0.01));
    EXPECT_EQ (wrapped.get(), original);

    // No crossfade: only the muting node.
    wrapped = wrapWithMuting (std::move (wrapped), { range (1.0, 2.0) }, { range (0.0, 1.0), range (2.0, 3.0) }, {});
    auto* muting = dynamic_cast<TimedMutingAudioNode*> (wrapped.get());
    ASSERT_NE (muting, nullptr);
    EXPECT_EQ (&muting->getInput(), original);

    // A crossfade: one fader per audible range around the muting node.
    auto fresh = std::make_unique<ConstantNode> (1.0f);
    auto* inner = fresh.get();
    wrapped = wrapWithMuting (std::move (fresh), { range (1.0, 2.0) }, { range (0.0, 1.0), range (2.0, 3.0) },
                              TimeDuration::fromUnits (0.01));
    auto* outerFade = dynamic_cast<FadeInOutAudioNode*> (wrapped.get());
    ASSERT_NE (outerFade, nullptr);
    auto* innerFade = dynamic_cast<FadeInOutAudioNode*> (&outerFade->getInput());
    ASSERT_NE (innerFade, nullptr);
    muting = dynamic_cast<TimedMutingAudioNode*> (&innerFade->getInput());
    ASSERT_NE (muting, nullptr);
    EXPECT_EQ (&muting->getInput(), inner);
}

TEST (WrapWithMuting, FadesEachAudibleRangeInAndOutAcrossItsEdges)
{
    // Audible 0.1 .. 0.3, with 10 ms fades that start 0.1 ms before each edge.
    constexpr double rate = 100000.0;
    constexpr double crossfade = 0.01, nudge = 0.0001;
    const double s = 0.1, e = 0.3;

    auto node = wrapWithMuting (std::make_unique<ConstantNode> (1.0f),
                                { range (0.0, s), range (e, std::numeric_limits<double>::max()) },
                                { range (s, e) }, TimeDuration::fromUnits (crossfade));

    OfflinePlayHead playHead;
    playHead.play (range (0.0, 10.0), false);
    const auto out = renderNode (*node, playHead, rate, 40000, 1024);

    auto sampleAt = [&] (double t) { return out.getSample (0, (int) std::lround (t * rate)); };
    auto convex = [] (double alpha) { return (float) std::sin (alpha * juce::MathConstants<double>::halfPi); };

    EXPECT_EQ (sampleAt (s - 0.00005), 0.0f);                               // muted, though the fade has begun
    EXPECT_NEAR (sampleAt (s), convex (nudge / crossfade), 2.0e-3f);
    EXPECT_NEAR (sampleAt (s - nudge + crossfade / 2), convex (0.5), 2.0e-3f);
    EXPECT_NEAR (sampleAt (s - nudge + crossfade), 1.0f, 1.0e-6f);
    EXPECT_NEAR (sampleAt (0.2), 1.0f, 1.0e-6f);
    EXPECT_NEAR (sampleAt (e + nudge - crossfade / 2), convex (0.5), 2.0e-3f);
    EXPECT_NEAR (sampleAt (e - 0.00001), convex ((nudge + 0.00001) / crossfade), 2.0e-3f);
    EXPECT_EQ (sampleAt (e), 0.0f);
    EXPECT_EQ (sampleAt (0.35), 0.0f);
}
