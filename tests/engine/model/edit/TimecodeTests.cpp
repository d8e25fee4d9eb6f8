#include "engine/model/edit/TimecodeSnapType.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    // A new edit: 120 bpm in 4/4, so a beat is half a second and a bar two seconds.
    struct TimecodeTest  : public ::testing::Test
    {
        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit = testEngine.createEdit();
        TempoSequence& sequence = edit->getTempoSequence();
        TempoSetting& tempo = *sequence.getTempo (0);

        static TimePosition at (double s)                       { return TimePosition::fromUnits (s); }
        static TimecodeSnapType snap (TimecodeType t, int level)    { return { t, level }; }
    };

    constexpr TimecodeType seconds = TimecodeType::seconds, beats = TimecodeType::barsBeats, fps24 = TimecodeType::fps24,
                           fps25 = TimecodeType::fps25, fps30 = TimecodeType::fps30;
}

TEST_F (TimecodeTest, SnapLevelNamesAndIntervals)
{
    struct Case { TimecodeType type; int level; const char* name; double seconds; };

    const Case cases[] =
    {
        { seconds, 0, "1 millisec", 0.001 },    { seconds, 3, "1/2 second", 0.5 },  { seconds, 4, "second", 1.0 },
        { seconds, 9, "minute", 60.0 },         { seconds, 12, "30 minutes", 1800.0 },
        { fps25, 0, "1/100 frame", 0.0004 },    { fps25, 1, "Frame", 0.04 },        { fps24, 2, "second", 1.0 },
        { fps30, 10, "30 minutes", 1800.0 },    { fps30, 11, "hour", 3600.0 },      { fps30, 14, "hour", 3600.0 },
        { beats, 0, "1 tick", 0.5 / 960.0 },    { beats, 2, "5 ticks", 2.5 / 960.0 }, { beats, 3, "1/64 beat", 0.5 / 64.0 },
        { beats, 8, "1/2 beat", 0.25 },         { beats, 9, "Beat", 0.5 },          { beats, 10, "Bar", 2.0 },
        { beats, 11, "2 bars", 4.0 },           { beats, 12, "4 bars", 8.0 },       { beats, 14, "16 bars", 32.0 },
        { beats, 15, "64 bars", 128.0 },        { beats, 18, "1024 bars", 2048.0 },
    };

    for (auto& c : cases)
    {
        const TimecodeSnapType snap { c.type, c.level };
        EXPECT_EQ (getTimecodeTypeDescription (snap, tempo, false), c.name) << (int) c.type << " " << c.level;
        EXPECT_NEAR (snap.getIntervalSeconds (tempo, false), c.seconds, 1.0e-12) << (int) c.type << " " << c.level;
    }

    // Triplet fractions when forced or when the time signature has triplets.
    const TimecodeSnapType sixteenth { beats, 5 };
    EXPECT_EQ (getTimecodeTypeDescription (sixteenth, tempo, true), "1/12 beat");
    EXPECT_NEAR (sixteenth.getIntervalSeconds (tempo, true), 0.5 / 12.0, 1.0e-12);

    sequence.getTimeSig (0)->triplets = true;
    EXPECT_EQ (getTimecodeTypeDescription ({ beats, 6 }, tempo, false), "1/9 beat");
    EXPECT_EQ (getTimecodeTypeDescription ({ beats, 9 }, tempo, false), "Beat");

    // 6/8: a beat is an eighth note, a bar six of them.
    sequence.getTimeSig (0)->denominator = 8;
    sequence.getTimeSig (0)->numerator = 6;
    EXPECT_NEAR (snap (beats, 10).getIntervalSeconds (tempo, false), 6 * 0.25, 1.0e-12);

    EXPECT_EQ (TimecodeSnapType::getNumLevels (seconds), 13);
    EXPECT_EQ (TimecodeSnapType::getNumLevels (beats), 19);
    EXPECT_EQ (TimecodeSnapType::getNumLevels (fps30), 15);
    EXPECT_EQ (snap (beats, 3).atLevel (40).level, 18);
    EXPECT_EQ (snap (fps24, 3).atLevel (-2).level, 0);
}

TEST_F (TimecodeTest, RoundingToTheGrid)
{
    struct Case { TimecodeType type; int level; double time, adjustment, expected; };

    const Case cases[] =
    {
        { seconds, 3, 1.26, 0.0, 1.0 },
        { seconds, 3, 1.26, 0.5, 1.5 },
        { seconds, 3, 1.26, 0.9999999999, 1.5 },
        { fps25, 1, 1.03, 0.0, 1.0 },
        { fps25, 1, 1.03, 0.5, 1.04 },
        { beats, 9, 3.1, 0.5, 3.0 },        // bar 2, beat 2.2 to the nearest beat
        { beats, 10, 3.1, 0.0, 2.0 },       // down to the start of its bar
        { beats, 10, 3.1, 0.9999999999, 4.0 },
        { beats, 11, 5.0, 0.0, 4.0 },       // two-bar grid from bar 1
        { beats, 8, 3.1, 0.0, 3.0 },
        { beats, 7, 3.2, 0.5, 3.25 },
    };

    for (auto& c : cases)
        EXPECT_NEAR (snap (c.type, c.level).roundTime (at (c.time), sequence, c.adjustment, false).inUnits(),
                     c.expected, 1.0e-9) << (int) c.type << " " << c.level << " " << c.time << " " << c.adjustment;

    EXPECT_NEAR (snap (beats, 9).roundTimeDown (at (3.4), sequence).inUnits(), 3.0, 1.0e-9);
}

TEST_F (TimecodeTest, AlignedLevelsAndZoomLevels)
{
    // 4 s is bar 3: on the bar and two-bar grids, not on the four-bar grid.
    EXPECT_EQ (snap (beats, 9).findAlignedLevel (at (4.0), sequence, false).level, 11);
    EXPECT_EQ (snap (beats, 9).findAlignedLevel (at (8.0), sequence, false).level, 12);
    EXPECT_EQ (snap (beats, 9).findAlignedLevel (at (0.75), sequence, false).level, 8);
    EXPECT_EQ (snap (seconds, 4).findAlignedLevel (at (60.0), sequence, false).level, 9);
    EXPECT_EQ (snap (seconds, 0).findAlignedLevel (at (0.0005), sequence, false).level, 0);

    EXPECT_EQ (snap (seconds, 0).getSnapTypeForSecondsPerPixel (0.01, tempo, false).level, 3);
    EXPECT_EQ (snap (seconds, 0).getSnapTypeForSecondsPerPixel (1000.0, tempo, false).level, 12);
    EXPECT_EQ (snap (beats, 0).getSnapTypeForSecondsPerPixel (1.0e6, tempo, false).level, 18);
    EXPECT_EQ (snap (fps25, 5).getSnapTypeForSecondsPerPixel (0.01, tempo, false).level, 1);
    EXPECT_EQ (snap (fps25, 5).getSnapTypeForSecondsPerPixel (0.05, tempo, false).level, 2);
}

TEST_F (TimecodeTest, GridIteratorWalksLinesAndReportsCoarserLevels)
{
    TimecodeSnapType::GridIterator grid (sequence, { beats, 9 }, at (0.0), false);

    const double expectedTimes[] = { 0.5, 1.0, 1.5, 2.0, 2.5 };
    const int expectedLevels[]   = { 9,   9,   9,   10,  9 };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR (grid.next().inUnits(), expectedTimes[i], 1.0e-9) << i;
        EXPECT_EQ (grid.getLevelOfLastLine().level, expectedLevels[i]) << i;
    }
}

TEST_F (TimecodeTest, TimeTexts)
{
    struct Case { TimecodeType type; double time; bool backwards; const char* text; };

    const Case cases[] =
    {
        { beats, 0.0, false, "1|1|000" },   { beats, 2.25, false, "2|1|480" },
        { beats, -0.5, true, "-0|1|000" },  { beats, -2.0, true, "-1|0|000" },
        { beats, -0.5, false, "-0|4|000" },
        { seconds, 3725.5, false, "01:02:05:500" },  { seconds, 1.5, false, "0:01:500" },
        { fps24, 65.25, false, "1:05:06" },          { fps30, -0.5, false, "-0:00:15" },
    };

    for (auto& c : cases)
        EXPECT_EQ (formatTimecodeText ({ c.type }, sequence, at (c.time), c.backwards), c.text) << c.time;

    EXPECT_EQ (formatTimecodeSeconds (-5.0, 0), "-0:05");
    EXPECT_EQ (twoDigitNumber (7), "07");
    EXPECT_EQ (twoDigitNumber (123), "123");
}

TEST_F (TimecodeTest, GridLabels)
{
    struct Case { TimecodeType type; int level; double time; const char* text; };

    const Case cases[] =
    {
        { beats, 9, 0.0, "Bar 1" },      { beats, 5, 2.25, "2|1|480" },  { beats, 9, 2.5, "2|2" },
        { beats, 12, 8.0, "Bar 5" },     { seconds, 3, 0.0, "0" },       { seconds, 3, 1.5, "0:01:500" },
        { seconds, 5, 2.0, "0:02" },     { seconds, 9, 120.0, "2 mins" }, { fps25, 0, 0.0, "0" },
        { fps25, 1, 1.04, "0:01:01" },   { fps25, 4, 5.0, "0:05" },      { fps25, 11, 3600.0, "1 hr" },
    };

    for (auto& c : cases)
        EXPECT_EQ (getTimecodeSnapLabel ({ c.type, c.level }, at (c.time), sequence), c.text) << c.time;
}

TEST_F (TimecodeTest, DurationsAndEditableParts)
{
    auto range = TimecodeDuration::fromTimeRange (*edit, { at (1.0), at (3.0) });
    ASSERT_TRUE (range.seconds.has_value() && range.beats.has_value());
    EXPECT_DOUBLE_EQ (range.seconds->inUnits(), 2.0);
    EXPECT_DOUBLE_EQ (range.beats->inUnits(), 4.0);
    EXPECT_EQ (range.numerator, 4);

    using Parts = std::array<juce::String, 4>;

    // 9.5 beats: bar 3, beat 2, half a beat of ticks.
    const auto nineAndAHalf = TimecodeDuration::fromBeatsOnly (BeatDuration::fromUnits (9.5), 4);
    EXPECT_EQ (getTimecodePartStrings ({ beats }, nineAndAHalf, sequence, false), (Parts { "480", "2", "3", "" }));
    EXPECT_EQ (getTimecodePartStrings ({ beats }, nineAndAHalf, sequence, true), (Parts { "480", "1", "2", "" }));

    const auto negative = TimecodeDuration::fromSecondsOnly (TimeDuration::fromUnits (-4.75));
    EXPECT_EQ (getTimecodePartStrings ({ beats }, negative, sequence, true), (Parts { "480", "1", "-2", "" }));
    EXPECT_EQ (getTimecodePartStrings ({ seconds }, TimecodeDuration::fromSecondsOnly (TimeDuration::fromUnits (3725.5)), sequence, true),
               (Parts { "500", "05", "02", "01" }));
    EXPECT_EQ (getTimecodePartStrings ({ fps25 }, negative, sequence, true), (Parts { "18", "04", "00", "-00" }));

    // Setting parts.
    EXPECT_DOUBLE_EQ (setTimecodePart ({ beats }, nineAndAHalf, sequence, 2, 1, false).beats->inUnits(), 5.5);
    EXPECT_DOUBLE_EQ (setTimecodePart ({ beats }, nineAndAHalf, sequence, 1, 3, false).beats->inUnits(), 11.5);
    EXPECT_DOUBLE_EQ (setTimecodePart ({ beats }, nineAndAHalf, sequence, 0, 240, false).beats->inUnits(), 9.25);

    const auto fourSeconds = TimecodeDuration::fromSecondsOnly (TimeDuration::fromUnits (4.0));   // bar 3, beat 1
    EXPECT_NEAR (setTimecodePart ({ beats }, fourSeconds, sequence, 1, 3, false).seconds->inUnits(), 5.0, 1.0e-9);
    EXPECT_NEAR (setTimecodePart ({ beats }, fourSeconds, sequence, 2, 1, false).seconds->inUnits(), 0.0, 1.0e-9);

    const auto longTime = TimecodeDuration::fromSecondsOnly (TimeDuration::fromUnits (-3725.5));
    EXPECT_NEAR (setTimecodePart ({ seconds }, longTime, sequence, 0, 250, true).seconds->inUnits(), -3725.25, 1.0e-9);
    EXPECT_NEAR (setTimecodePart ({ seconds }, longTime, sequence, 1, 61, true).seconds->inUnits(), -3721.5, 1.0e-9);
    EXPECT_NEAR (setTimecodePart ({ seconds }, longTime, sequence, 3, -4, true).seconds->inUnits(), -125.5, 1.0e-9);
    EXPECT_NEAR (setTimecodePart ({ fps25 }, longTime, sequence, 0, 5, true).seconds->inUnits(), -3725.2, 1.0e-9);

    EXPECT_EQ (getTimecodePartWidth ({ beats }, 2, false), 4);
    EXPECT_EQ (getTimecodePartWidth ({ fps24 }, 3, true), 3);
    EXPECT_EQ (getTimecodePartWidth ({ seconds }, 3, true), 2);
}
