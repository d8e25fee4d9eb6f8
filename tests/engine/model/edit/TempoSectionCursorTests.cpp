#include <gtest/gtest.h>
#include "engine/model/edit/TempoSectionCursor.h"

using namespace quellmark::engine;

namespace
{
juce::String describe (const TempoSectionCursor& cursor)
{
    const auto p = cursor.getBarsAndBeats();
    return juce::String (p.bars) + ":" + juce::String (p.beats);
}
} // namespace

TEST (TempoSectionCursor, WalksBarsAndBeatsOnBothSidesOfZero)
{
    const auto map = TempoSections::buildFromPoints ({ { 0.0, 120.0, 1.0f } }, { {} });
    TempoSectionCursor cursor (map);

    cursor.seekToTime (0.0);
    EXPECT_EQ (cursor.getBarsAndBeats().numerator, 4);

    juce::StringArray steps { describe (cursor) };
    for (int i = 0; i < 4; ++i)     { cursor.advanceBeats (1.0); steps.add (describe (cursor)); }
    cursor.addBars (1);             steps.add (describe (cursor));
    for (int i = 0; i < 3; ++i)     { cursor.advanceBeats (1.0); steps.add (describe (cursor)); }
    EXPECT_EQ (steps.joinIntoString (" "), "0:0 0:1 0:2 0:3 1:0 2:0 2:1 2:2 2:3");

    cursor.seekToTime (0.0);
    EXPECT_DOUBLE_EQ (cursor.addBars (-2), -4.0);
    steps = { describe (cursor) };
    for (int i = 0; i < 9; ++i)     { cursor.advanceBeats (1.0); steps.add (describe (cursor)); }
    EXPECT_EQ (steps.joinIntoString (" "), "-2:0 -2:1 -2:2 -2:3 -1:0 -1:1 -1:2 -1:3 0:0 0:1");

    const auto before = cursor.getTime();
    EXPECT_EQ (cursor.advanceBeats (0.0), before.inUnits());
    EXPECT_EQ (cursor.addBars (0), before.inUnits());
}

TEST (TempoSectionCursor, CrossesTempoChangesBothWays)
{
    // 120 bpm for four beats (two seconds), then 60 bpm.
    const auto map = TempoSections::buildFromPoints ({ { 0.0, 120.0, 1.0f }, { 4.0, 60.0, 1.0f } }, { {} });
    ASSERT_EQ (map.size(), 2u);
    TempoSectionCursor cursor (map);

    cursor.seekToTime (0.0);
    EXPECT_DOUBLE_EQ (cursor.advanceBeats (6.0), 4.0);
    EXPECT_EQ (cursor.getSectionIndex(), 1);
    EXPECT_DOUBLE_EQ (cursor.advanceBeats (-6.0), 0.0);
    EXPECT_EQ (cursor.getSectionIndex(), 0);

    // Landing exactly on a section start enters it; going back exactly to it stays.
    EXPECT_DOUBLE_EQ (cursor.advanceBeats (4.0), 2.0);
    EXPECT_EQ (cursor.getSectionIndex(), 1);
    cursor.seekToTime (3.0);
    EXPECT_DOUBLE_EQ (cursor.advanceBeats (-1.0), 2.0);
    EXPECT_EQ (cursor.getSectionIndex(), 1);

    // Seeks in either direction find the section in force, the same as the map does.
    for (auto t : { 5.0, 1.0, 2.0, 1.999, -3.0, 10.0 })
    {
        cursor.seekToTime (t);
        EXPECT_EQ (cursor.getSectionIndex(), map.indexOfSectionAt (TimePosition::fromUnits (t))) << t;
        const auto expected = map.toBarsAndBeats (TimePosition::fromUnits (t));
        EXPECT_EQ (cursor.getBarsAndBeats().bars, expected.bars) << t;
        EXPECT_NEAR (cursor.getBarsAndBeats().beats, expected.beats, 1.0e-9) << t;
    }
}

TEST (TempoSectionCursor, BarsFollowTheTimeSignatureWhereEachStepStarts)
{
    // One bar of 4/4 at 60 bpm, then 3/4.
    const auto map = TempoSections::buildFromPoints ({ { 0.0, 60.0, 1.0f } }, { {}, { 4.0, 3, 4, false } });
    ASSERT_EQ (map.size(), 2u);
    TempoSectionCursor cursor (map);

    cursor.seekToTime (0.0);
    EXPECT_DOUBLE_EQ (cursor.addBars (1), 4.0);
    EXPECT_DOUBLE_EQ (cursor.addBars (2), 10.0);
    EXPECT_EQ (cursor.getBarsAndBeats().numerator, 3);
    EXPECT_EQ (describe (cursor), "3:0");

    // Before the first section: still the first section, negative bars, beats in range.
    cursor.seekToTime (-1.0);
    EXPECT_EQ (cursor.getSectionIndex(), 0);
    EXPECT_EQ (describe (cursor), "-1:3");
}
