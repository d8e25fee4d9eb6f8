#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/TrackAutomationSection.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    TimePosition secs (double t)                    { return TimePosition::fromUnits (t); }
    TimeRange range (double start, double end)      { return { secs (start), secs (end) }; }

    /** Two audio tracks, each with its default volume-and-pan plugin. */
    struct TrackAutomationSectionTest  : public ::testing::Test
    {
        TrackAutomationSectionTest()
        {
            a = test.edit->insertNewAudioTrack ({}, nullptr);
            b = test.edit->insertNewAudioTrack ({ {}, a->itemID }, nullptr);
        }

        ~TrackAutomationSectionTest() override
        {
            a = nullptr;
            b = nullptr;
        }

        static AutomatableParameter& volume (Track& t)    { return *t.getVolumePlugin()->volParam; }
        static AutomationCurve& volumeCurve (Track& t)    { return volume (t).getCurve(); }

        static void addPoints (AutomationCurve& c, std::initializer_list<AutomationCurve::AutomationPoint> points)
        {
            for (auto& p : points)
                c.addPoint (p.time, p.value, p.curve);
        }

        static juce::Array<float> valuesAt (const AutomationCurve& c, std::initializer_list<double> times)
        {
            juce::Array<float> values;

            for (auto t : times)
                values.add (c.getValueAt (secs (t)));

            return values;
        }

        // 0.2 outside 2-4 s, 0.8 inside.
        static void addStepCurve (AutomationCurve& c)
        {
            addPoints (c, { { secs (0.0), 0.2f }, { secs (2.0), 0.2f }, { secs (2.0), 0.8f },
                            { secs (4.0), 0.8f }, { secs (4.0), 0.2f }, { secs (10.0), 0.2f } });
        }

        quellmark::testing::TestEdit test;
        juce::ReferenceCountedObjectPtr<AudioTrack> a, b;
    };

    void expectValues (const juce::Array<float>& actual, std::initializer_list<float> expected)
    {
        ASSERT_EQ (actual.size(), (int) expected.size());
        int i = 0;

        for (auto e : expected)
            EXPECT_NEAR (actual[i++], e, 1.0e-4f) << "at index " << (i - 1);
    }
}

TEST_F (TrackAutomationSectionTest, MergesOverlappingSectionsOfTheSameTracks)
{
    const struct { double start, end; Track* dst; bool merges; double mergedEnd; } cases[] =
    {
        { 1.99995, 4.0,  nullptr, true,  4.0 },
        { 2.0002,  4.0,  nullptr, false, 2.0 },
        { 1.0,     3.0,  nullptr, true,  3.0 },
        { 1.0,     3.0,  b.get(), false, 2.0 },
    };

    for (auto& c : cases)
    {
        std::vector<TrackAutomationSection> list { TrackAutomationSection (range (0.0, 2.0), a.get(), a.get()) };
        TrackAutomationSection section (range (c.start, c.end), a.get(), c.dst != nullptr ? c.dst : a.get());

        EXPECT_EQ (section.mergeIn (list), c.merges) << c.start;
        EXPECT_EQ (list[0].position, range (0.0, c.mergedEnd)) << c.start;
    }
}

TEST_F (TrackAutomationSectionTest, MovingWithinATrackCarriesTheAutomation)
{
    addStepCurve (volumeCurve (*a));

    moveAutomation ({ TrackAutomationSection (range (2.0, 4.0), a.get(), a.get()) }, TimeDuration::fromUnits (4.0), false);

    // Flat where it came from, jumping to 0.8 and back at the new place.
    expectValues (valuesAt (volumeCurve (*a), { 1.0, 2.5, 3.5, 5.0, 5.9999, 6.0001, 7.0, 7.9999, 8.0001, 9.0 }),
                  { 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f, 0.2f, 0.2f });

}

TEST_F (TrackAutomationSectionTest, CopyingLeavesTheSourceRangeAlone)
{
    addStepCurve (volumeCurve (*a));

    moveAutomation ({ TrackAutomationSection (range (2.0, 4.0), a.get(), a.get()) }, TimeDuration::fromUnits (4.0), true);

    expectValues (valuesAt (volumeCurve (*a), { 1.0, 3.0, 5.0, 7.0, 9.0 }),
                  { 0.2f, 0.8f, 0.2f, 0.8f, 0.2f });
}

TEST_F (TrackAutomationSectionTest, MovingToAnotherTrackUsesItsMatchingParameter)
{
    addStepCurve (volumeCurve (*a));
    addPoints (volumeCurve (*b), { { secs (0.0), 0.5f } });
    a->setShownAutomationParameter (&volume (*a));
    a->refreshCurrentAutoParam();

    moveAutomation ({ TrackAutomationSection (range (2.0, 4.0), a.get(), b.get()) }, TimeDuration::fromUnits (1.0), false);

    expectValues (valuesAt (volumeCurve (*a), { 3.0 }), { 0.2f });
    expectValues (valuesAt (volumeCurve (*b), { 2.5, 3.0001, 4.0, 4.9999, 5.0001, 6.0 }),
                  { 0.5f, 0.8f, 0.8f, 0.8f, 0.5f, 0.5f });

    b->refreshCurrentAutoParam();
    EXPECT_EQ (b->currentAutoParamPluginID.get(), b->getVolumePlugin()->itemID);
    EXPECT_EQ (b->currentAutoParamTag.get(), volume (*b).paramID);
}

TEST_F (TrackAutomationSectionTest, AutomationOutsideTheSectionGivesItsEndValues)
{
    addPoints (volumeCurve (*a), { { secs (0.0), 0.3f }, { secs (1.0), 0.6f } });

    moveAutomation ({ TrackAutomationSection (range (2.0, 4.0), a.get(), b.get()) }, TimeDuration(), false);

    expectValues (valuesAt (volumeCurve (*b), { 3.0 }), { 0.6f });
    expectValues (valuesAt (volumeCurve (*a), { 0.0, 3.0, 5.0 }), { 0.3f, 0.6f, 0.6f });
}

TEST_F (TrackAutomationSectionTest, ATrackWithoutTheSamePluginKeepsItsCurves)
{
    addStepCurve (volumeCurve (*a));
    b->getVolumePlugin()->deleteFromParent();
    EXPECT_EQ (findMatchingAutomationCurve (*b, volume (*a)), nullptr);

    moveAutomation ({ TrackAutomationSection (range (2.0, 4.0), a.get(), b.get()) }, TimeDuration(), false);

    for (auto* item : b->getAllAutomatableEditItems())
        for (auto* p : item->getAutomatableParameters())
            EXPECT_EQ (p->getCurve().getNumPoints(), 0);

    expectValues (valuesAt (volumeCurve (*a), { 3.0 }), { 0.2f });
}

TEST (AutomationCurveEdits, RemovesRedundantPointsAndFindsPointsInARegion)
{
    AutomationCurve c;
    c.addPoint (secs (0.0), 0.5f, 0.0f);
    c.addPoint (secs (1.0), 0.5f, 0.0f);
    c.addPoint (secs (2.0), 0.5f, 0.0f);
    c.addPoint (secs (3.0), 0.9f, 0.0f);

    EXPECT_EQ (c.getPointsInRegion (range (1.0, 3.0)).size(), 2);

    c.removeRedundantPoints (range (0.5, 2.5));
    ASSERT_EQ (c.getNumPoints(), 3);
    EXPECT_EQ (c.getPointTime (1), secs (2.0));
}
