#include "engine/playback/graph/BlockRenderContext.h"
#include "engine/playback/graph/OfflinePlayHead.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quellmark::engine;

namespace
{
    TimePosition at (double s)      { return TimePosition::fromUnits (s); }

    struct Part
    {
        double editStart, editEnd;
        int startSample, numSamples, flags;
    };
}

TEST (OfflinePlayHead, BlocksSplitAtTheLoopWrapWithTheirFlagsAndSamplesInProportion)
{
    struct Case
    {
        const char* name;
        bool looped;
        double streamStart, streamEnd;
        int numSamples;
        std::vector<Part> expected;
    };

    constexpr int incoming = BlockRenderContext::contiguous;
    constexpr int last = BlockRenderContext::lastBlockBeforeLoop, first = BlockRenderContext::firstBlockOfLoop;

    // The loop runs from 10 s to 12 s.
    const Case cases[] =
    {
        { "wrap, a quarter before the end", true, 11.95, 12.15, 400, { { 11.95, 12.0, 10, 100, incoming | last },
                                                                       { 10.0, 10.15, 110, 300, first } } },
        { "wrap, halfway",                  true, 11.9, 12.1, 512,   { { 11.9, 12.0, 10, 256, incoming | last },
                                                                       { 10.0, 10.1, 266, 256, first } } },
        { "inside the loop",                true, 11.0, 11.1, 100,   { { 11.0, 11.1, 10, 100, incoming } } },
        { "not looping",                    false, 11.95, 12.15, 400, { { 11.95, 12.15, 10, 400, incoming } } },
    };

    for (const auto& c : cases)
    {
        OfflinePlayHead playHead;
        playHead.setCurrentStreamTime (10.0);
        playHead.play ({ at (10.0), at (12.0) }, c.looped);   // stream time t plays edit time t

        juce::AudioBuffer<float> buffer (2, 1024);
        BlockRenderContext rc;
        rc.setPlayHead (&playHead);
        rc.destBuffer = &buffer;
        rc.streamTime = { at (c.streamStart), at (c.streamEnd) };
        rc.bufferStartSample = 10;
        rc.bufferNumSamples = c.numSamples;
        rc.continuityFlags = incoming;

        std::vector<Part> parts;
        rc.renderSplit ([&] (const BlockRenderContext& part, TimeRange editTime)
        {
            EXPECT_EQ (part.getPlayHead(), &playHead) << c.name;
            parts.push_back ({ editTime.getStart().inUnits(), editTime.getEnd().inUnits(),
                               part.bufferStartSample, part.bufferNumSamples, part.continuityFlags });
        });

        ASSERT_EQ (parts.size(), c.expected.size()) << c.name;

        for (size_t i = 0; i < parts.size(); ++i)
        {
            EXPECT_NEAR (parts[i].editStart, c.expected[i].editStart, 1.0e-9) << c.name;
            EXPECT_NEAR (parts[i].editEnd, c.expected[i].editEnd, 1.0e-9) << c.name;
            EXPECT_EQ (parts[i].startSample, c.expected[i].startSample) << c.name;
            EXPECT_EQ (parts[i].numSamples, c.expected[i].numSamples) << c.name;
            EXPECT_EQ (parts[i].flags, c.expected[i].flags) << c.name;
        }

        const auto window = rc.getEditTime();
        EXPECT_EQ (window.isSplit, c.expected.size() == 2) << c.name;
    }
}

TEST (OfflinePlayHead, PositionFollowsStreamTimeAndTheLoop)
{
    OfflinePlayHead playHead;
    EXPECT_FALSE (playHead.isPlaying());

    playHead.setCurrentStreamTime (100.0);
    playHead.play ({ at (2.0), at (4.0) }, true);
    EXPECT_TRUE (playHead.isPlaying());
    EXPECT_DOUBLE_EQ (playHead.getPosition().inUnits(), 2.0);

    playHead.setCurrentStreamTime (101.5);
    EXPECT_DOUBLE_EQ (playHead.getPosition().inUnits(), 3.5);
    EXPECT_DOUBLE_EQ (playHead.streamTimeToSourceTime (103.0).inUnits(), 5.0);   // the mapping doesn't wrap
    playHead.setCurrentStreamTime (103.0);
    EXPECT_DOUBLE_EQ (playHead.getPosition().inUnits(), 3.0);                    // the position does

    // Positions are kept inside the loop; while looping is suspended only below its end.
    playHead.setPosition (at (1.0));
    EXPECT_DOUBLE_EQ (playHead.getPosition().inUnits(), 2.0);
    playHead.setPosition (at (9.0));
    EXPECT_DOUBLE_EQ (playHead.getPosition().inUnits(), 2.0);   // clamped to 4, which wraps to 2

    playHead.setLoopingSuspended (true);
    playHead.setPosition (at (1.0));
    EXPECT_DOUBLE_EQ (playHead.getPosition().inUnits(), 1.0);
    playHead.setCurrentStreamTime (107.0);
    EXPECT_DOUBLE_EQ (playHead.getPosition().inUnits(), 5.0);
    playHead.setLoopingSuspended (false);

    // Stopping keeps the position.
    playHead.setLooping (false);
    playHead.setCurrentStreamTime (103.0);
    playHead.setPosition (at (2.5));
    playHead.setCurrentStreamTime (104.0);
    playHead.stop();
    EXPECT_FALSE (playHead.isPlaying());
    playHead.setCurrentStreamTime (110.0);
    EXPECT_DOUBLE_EQ (playHead.getPosition().inUnits(), 3.5);

    // Scrubbing repeats a short stretch after the reference time.
    playHead.setScrubbing (true);
    EXPECT_TRUE (playHead.isScrubbing());
    playHead.setCurrentStreamTime (110.1);
    EXPECT_NEAR (playHead.getPosition().inUnits(), 3.5 + 0.02, 1.0e-9);
}

TEST (OfflinePlayHead, OnlyARealMoveIsStamped)
{
    OfflinePlayHead playHead;
    playHead.setPosition (at (0.0));
    EXPECT_EQ (playHead.getLastMoveTime(), 0u);

    playHead.setPosition (at (1.0));
    const auto stamp = playHead.getLastMoveTime();
    EXPECT_NE (stamp, 0u);
    EXPECT_LE (stamp, juce::Time::getMillisecondCounter());
}
