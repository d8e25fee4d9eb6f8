#include <gtest/gtest.h>
#include "engine/model/edit/TempoSectionCursor.h"
#include "engine/model/edit/TempoSections.h"

using namespace quellmark::engine;

namespace
{
TempoSections mapOf (std::vector<TempoPointData> tempos, std::vector<TimeSigPointData> sigs = { {} })
{
    return TempoSections::buildFromPoints (tempos, sigs);
}
} // namespace

TEST (TempoSections, DefaultMapIsOneSectionWithTheFirstBarAtZero)
{
    const auto map = mapOf ({ { 0.0, 120.0, 1.0f } });

    ASSERT_EQ (map.size(), 1u);
    EXPECT_EQ (map[0].bpm, 120.0);
    EXPECT_EQ (map[0].numerator, 4);
    EXPECT_EQ (map[0].denominator, 4);
    EXPECT_EQ (map[0].firstBarTime, 0.0);
    EXPECT_EQ (map[0].quarterNotesAtStart, 0.0);
    EXPECT_EQ (map.toTime (8.0_bp), 4.0_tp);
    EXPECT_EQ (map.toBeats (TimePosition::fromUnits (-1.0)), BeatPosition::fromUnits (-2.0));
}

TEST (TempoSections, TimeAndBeatConversionsAcrossConstantAndRampedSections)
{
    struct Case { const char* name; std::vector<TempoPointData> tempos; double seconds; double beats; };

    const Case cases[] = {
        { "constant 60", { { 0.0, 60.0, 0.0f } }, 8.0, 8.0 },
        { "step 120 to 60 at beat 4", { { 0.0, 120.0, 1.0f }, { 4.0, 60.0, 0.0f } }, 4.0, 6.0 },
        { "jump at once with curve -1", { { 0.0, 120.0, -1.0f }, { 4.0, 60.0, 0.0f } }, 4.0, 4.0 },
        { "straight ramp 120 to 240", { { 0.0, 120.0, 0.0f }, { 4.0, 240.0, 0.0f } }, 1.4180324044150536, 4.0 },
        { "after the ramp", { { 0.0, 120.0, 0.0f }, { 4.0, 240.0, 0.0f } }, 1.4180324044150536 + 1.0, 8.0 },
        { "before the start", { { 0.0, 120.0, 0.0f }, { 4.0, 240.0, 0.0f } }, -1.0, -2.0 },
    };

    for (const auto& c : cases)
    {
        const auto map = mapOf (c.tempos);
        EXPECT_NEAR (map.toBeats (TimePosition::fromUnits (c.seconds)).inUnits(), c.beats, 1.0e-9) << c.name;
        EXPECT_NEAR (map.toTime (BeatPosition::fromUnits (c.beats)).inUnits(), c.seconds, 1.0e-9) << c.name;
    }
}

TEST (TempoSections, RampsAreCutIntoSteps)
{
    const auto ramp = mapOf ({ { 0.0, 120.0, 0.0f }, { 4.0, 240.0, 0.0f } });
    ASSERT_EQ (ramp.size(), 17u);

    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_NEAR (ramp[i].bpm, 120.0 + 7.5 * (double) i, 1.0e-9) << i;
        EXPECT_NEAR (ramp[i].startBeat, 0.25 * (double) i, 1.0e-12) << i;
    }

    EXPECT_EQ (ramp[16].bpm, 240.0);

    struct Case { double length; float curve; size_t steps; double firstBpm; };

    const Case cases[] = {
        { 2.1, 0.0f, 8, 100.0 },
        { 30.0, 0.0f, 100, 100.0 },
        { 64.0, 0.3f, 100, 100.0 },
        { 8.0, 1.0f, 1, 100.0 },
        { 8.0, -1.0f, 1, 200.0 },
    };

    for (const auto& c : cases)
    {
        const auto map = mapOf ({ { 0.0, 100.0, c.curve }, { c.length, 200.0, 0.0f } });
        EXPECT_EQ (map.size(), c.steps + 1) << c.length << " " << c.curve;
        EXPECT_NEAR (map[0].bpm, c.firstBpm, 1.0e-9) << c.length << " " << c.curve;
    }
}

TEST (TempoSections, CurvesBendTheRampBetweenItsEnds)
{
    const TempoPointData next { 8.0, 200.0, 0.0f };

    for (float curve : { -1.0f, -0.75f, -0.3f, 0.0f, 0.3f, 0.75f, 1.0f })
    {
        const TempoPointData current { 0.0, 100.0, curve };
        double previous = 0.0;

        for (double beat = 0.0; beat <= 8.0; beat += 0.5)
        {
            const double v = TempoSections::getCurveValue (beat, current, next);
            EXPECT_GE (v, 100.0) << curve << " " << beat;
            EXPECT_LE (v, 200.0) << curve << " " << beat;
            EXPECT_GE (v, previous - 1.0e-9) << curve << " " << beat;
            previous = v;
        }

        // Positive curves hold the old tempo longer, negative ones reach the new one sooner.
        const double middle = TempoSections::getCurveValue (4.0, current, next);

        if (curve > 0.0f)
            EXPECT_LT (middle, 150.0) << curve;
        else if (curve < 0.0f)
            EXPECT_GT (middle, 150.0) << curve;
        else
            EXPECT_NEAR (middle, 150.0, 1.0e-9);
    }

    // Falling ramps mirror rising ones.
    EXPECT_NEAR (TempoSections::getCurveValue (4.0, { 0.0, 200.0, 0.0f }, { 8.0, 100.0, 0.0f }), 150.0, 1.0e-9);
    EXPECT_EQ (TempoSections::getCurveValue (2.0, { 0.0, 200.0, 1.0f }, { 8.0, 100.0, 0.0f }), 200.0);
}

TEST (TempoSections, BeatLengthFollowsTheDenominatorWhenAsked)
{
    const std::vector<TimeSigPointData> sixEight { { 0.0, 6, 8, false } };

    EXPECT_EQ (TempoSections::build ({ {} }, sixEight, {}, true)[0].beatDuration, 0.25);
    EXPECT_EQ (TempoSections::build ({ {} }, sixEight, {}, false)[0].beatDuration, 0.5);
}

TEST (TempoSections, BarsAndBeatsAcrossTimeSignatures)
{
    // 4/4 at 120 bpm, then 3/4 from beat 8 (bar 2, 4 s); bar 3 starts at beat 11 (5.5 s).
    const auto map = mapOf ({ { 0.0, 120.0, 1.0f } }, { { 0.0, 4, 4, false }, { 8.0, 3, 4, false } });

    struct Case { double seconds; int bars; double beats; int numerator; };

    const Case cases[] = {
        { 0.0, 0, 0.0, 4 },
        { 0.5, 0, 1.0, 4 },
        { 2.0, 1, 0.0, 4 },
        { 3.75, 1, 3.5, 4 },
        { 4.0, 2, 0.0, 3 },
        { 5.0, 2, 2.0, 3 },
        { 5.5, 3, 0.0, 3 },
        { -4.0, -2, 0.0, 4 },
        { -3.5, -2, 1.0, 4 },
        { -0.5, -1, 3.0, 4 },
    };

    for (const auto& c : cases)
    {
        const auto p = map.toBarsAndBeats (TimePosition::fromUnits (c.seconds));
        EXPECT_EQ (p.bars, c.bars) << c.seconds;
        EXPECT_NEAR (p.beats, c.beats, 1.0e-9) << c.seconds;
        EXPECT_EQ (p.numerator, c.numerator) << c.seconds;
        EXPECT_NEAR (map.barsAndBeatsToTime ({ c.bars, c.beats, 0 }).inUnits(), c.seconds, 1.0e-9) << c.seconds;
    }
}

TEST (TempoSections, ZeroNumeratorOrDenominatorStillGivesAFiniteMap)
{
    const auto map = mapOf ({ {} }, { { 0.0, 0, 0, false } });
    const auto p = map.toBarsAndBeats (3.0_tp);

    EXPECT_TRUE (std::isfinite (map[0].beatDuration));
    EXPECT_TRUE (std::isfinite (p.beats));
    EXPECT_TRUE (std::isfinite (map.barsAndBeatsToTime ({ 2, 0.0, 0 }).inUnits()));
}

TEST (TempoSections, HashFollowsEveryField)
{
    const std::vector<TempoPointData> tempos { { 0.0, 120.0, 0.0f }, { 4.0, 90.0, 0.5f } };
    const std::vector<TimeSigPointData> sigs { { 0.0, 4, 4, false } };
    const std::vector<KeyPoint> keys { { 0.0, 60, 0 } };
    const auto base = TempoSections::build (tempos, sigs, keys, true).hash;

    EXPECT_EQ (TempoSections::build (tempos, sigs, keys, true).hash, base);
    EXPECT_EQ (TempoSections::build ({ { -0.0, 120.0, -0.0f }, { 4.0, 90.0, 0.5f } }, sigs, keys, true).hash, base);

    auto t = tempos;            t[1].curve = 0.25f;
    auto s = sigs;              s[0].triplets = true;
    auto k = keys;              k[0].scale = 1;

    EXPECT_NE (TempoSections::build (t, sigs, keys, true).hash, base);
    EXPECT_NE (TempoSections::build (tempos, s, keys, true).hash, base);
    EXPECT_NE (TempoSections::build (tempos, sigs, k, true).hash, base);
}

TEST (TempoSections, CursorStepsByBeatsAndBars)
{
    const auto map = mapOf ({ { 0.0, 120.0, 1.0f } });
    TempoSectionCursor cursor (map);
    juce::StringArray steps;

    auto note = [&]
    {
        const auto p = cursor.getBarsAndBeats();
        steps.add (juce::String (p.bars) + ":" + juce::String (p.beats));
    };

    cursor.seekToTime (0.0);

    for (int i = 0; i < 4; ++i)     { note(); cursor.advanceBeats (1.0); }
    note();
    cursor.addBars (1);
    for (int i = 0; i < 4; ++i)     { note(); cursor.advanceBeats (1.0); }

    EXPECT_EQ (steps.joinIntoString (" "), "0:0 0:1 0:2 0:3 1:0 2:0 2:1 2:2 2:3");

    steps.clear();
    cursor.seekToTime (0.0);
    cursor.addBars (-2);
    EXPECT_EQ (cursor.getTime(), TimePosition::fromUnits (-4.0));

    for (int i = 0; i < 12; ++i)    { note(); cursor.advanceBeats (1.0); }
    note();

    EXPECT_EQ (steps.joinIntoString (" "), "-2:0 -2:1 -2:2 -2:3 -1:0 -1:1 -1:2 -1:3 0:0 0:1 0:2 0:3 1:0");
}
