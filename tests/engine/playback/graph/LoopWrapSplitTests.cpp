#include "engine/playback/graph/LoopWrapSplit.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quellmark::engine;

namespace
{
    TimePosition at (double s)     { return TimePosition::fromUnits (s); }

    struct Section
    {
        double streamStart, streamEnd, timelineStart, timelineEnd;
        int startSample, numSamples, flags;
        double midiOffset;
    };

    std::vector<Section> split (PlayHead& playhead, double streamStart, double streamEnd, int numSamples, int flags)
    {
        AudioRenderContext rc;
        rc.playhead = &playhead;
        rc.streamTime = { at (streamStart), at (streamEnd) };
        rc.bufferStartSample = 64;
        rc.bufferNumSamples = numSamples;
        rc.midiBufferOffset = 1.0;
        rc.continuityFlags = flags;

        std::vector<Section> sections;

        processSplitAtLoopWrap (rc, [&] (const AudioRenderContext& part, TimeRange range)
        {
            sections.push_back ({ part.streamTime.getStart().inUnits(), part.streamTime.getEnd().inUnits(),
                                  range.getStart().inUnits(), range.getEnd().inUnits(),
                                  part.bufferStartSample, part.bufferNumSamples, part.continuityFlags,
                                  part.midiBufferOffset });
        });

        return sections;
    }

    void expectSection (const Section& actual, const Section& expected, const char* what)
    {
        EXPECT_NEAR (actual.streamStart, expected.streamStart, 1.0e-9) << what;
        EXPECT_NEAR (actual.streamEnd, expected.streamEnd, 1.0e-9) << what;
        EXPECT_NEAR (actual.timelineStart, expected.timelineStart, 1.0e-9) << what;
        EXPECT_NEAR (actual.timelineEnd, expected.timelineEnd, 1.0e-9) << what;
        EXPECT_EQ (actual.startSample, expected.startSample) << what;
        EXPECT_EQ (actual.numSamples, expected.numSamples) << what;
        EXPECT_EQ (actual.flags, expected.flags) << what;
        EXPECT_NEAR (actual.midiOffset, expected.midiOffset, 1.0e-9) << what;
    }
}

TEST (LoopWrapSplit, BlocksAreSplitAtTheWrapAndFlaggedByTheirPlaceInTheLoop)
{
    constexpr int ends = AudioRenderContext::lastBlockBeforeLoop, starts = AudioRenderContext::firstBlockOfLoop;
    constexpr int incoming = 1 | 2;

    struct Case
    {
        const char* what;
        bool looping, suspended;
        double timelineAtStreamZero, streamLength;
        int numSamples;
        std::vector<Section> expected;
    };

    const Case cases[] =
    {
        { "a block that wraps is split into its two parts", true, false, 11.9, 0.2, 512,
          { { 0.0, 0.1, 11.9, 12.0, 64, 256, incoming | ends, 1.0 },
            { 0.1, 0.2, 10.0, 10.1, 64 + 256, 256, starts, 1.1 } } },

        { "the first part's sample count is truncated, the rest goes to the second", true, false, 11.9, 0.2, 511,
          { { 0.0, 0.1, 11.9, 12.0, 64, 255, incoming | ends, 1.0 },
            { 0.1, 0.2, 10.0, 10.1, 64 + 255, 256, starts, 1.1 } } },

        { "a block ending just short of the loop end counts as its last", true, false, 11.8, 0.2 - 0.0000005, 512,
          { { 0.0, 0.2 - 0.0000005, 11.8, 12.0 - 0.0000005, 64, 512, incoming | ends, 1.0 } } },

        { "a block starting at the loop start drops every other flag", true, false, 10.0, 0.2, 512,
          { { 0.0, 0.2, 10.0, 10.2, 64, 512, starts, 1.0 } } },

        { "a block inside the loop keeps its flags", true, false, 11.0, 0.2, 512,
          { { 0.0, 0.2, 11.0, 11.2, 64, 512, incoming, 1.0 } } },

        { "with looping off the block passes once, unchanged", false, false, 11.9, 0.2, 512,
          { { 0.0, 0.2, 11.9, 12.1, 64, 512, incoming, 1.0 } } },

        { "with looping suspended the block plays on past the loop end", true, true, 11.9, 0.2, 512,
          { { 0.0, 0.2, 11.9, 12.1, 64, 512, incoming, 1.0 } } },
    };

    for (auto& c : cases)
    {
        PlayHead playhead;
        playhead.setLoopRange ({ at (10.0), at (12.0) });
        playhead.setLooping (c.looping);
        playhead.setLoopingSuspended (c.suspended);
        playhead.setReferencePoint (0.0, at (c.timelineAtStreamZero));

        const auto sections = split (playhead, 0.0, c.streamLength, c.numSamples, incoming);
        ASSERT_EQ (sections.size(), c.expected.size()) << c.what;

        for (size_t i = 0; i < sections.size(); ++i)
            expectSection (sections[i], c.expected[i], c.what);
    }
}

TEST (LoopWrapSplit, ThePlayHeadWrapsLaterBlocksIntoTheLoop)
{
    PlayHead playhead;
    playhead.setLoopRange ({ at (10.0), at (12.0) });
    playhead.setLooping (true);
    playhead.setReferencePoint (0.0, at (11.0));

    // Stream time 1.5 lies 0.5 s past the loop end, so it plays 10.5 s.
    EXPECT_NEAR (playhead.streamTimeToTimeline (1.5).inUnits(), 10.5, 1.0e-9);

    const auto window = playhead.getTimeWindow ({ at (2.9), at (3.1) });
    EXPECT_TRUE (window.isSplit);
    EXPECT_NEAR (window.range1.getStart().inUnits(), 11.9, 1.0e-9);
    EXPECT_NEAR (window.range2.getEnd().inUnits(), 10.1, 1.0e-9);
}
