#include "engine/model/automation/AutomationCurve.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"

#include <gtest/gtest.h>

namespace quellmark::engine
{
    namespace
    {
        TimePosition at (double s)  { return TimePosition::fromUnits (s); }
    }

    TEST (AutomationCurve, PointsStayInTimeOrderAndChangesCanBeUndone)
    {
        juce::UndoManager um;
        juce::ValueTree state (IDs::AUTOMATIONCURVE);
        AutomationCurve curve (state, &um);

        um.beginNewTransaction();
        curve.addPoint (at (2.0), 1.0f, 0.0f);
        curve.addPoint (at (0.0), 0.0f, 0.0f);
        um.beginNewTransaction();
        curve.addPoint (at (1.0), 0.0f, 1.0f);

        ASSERT_EQ (curve.getNumPoints(), 3);
        EXPECT_EQ (state.getNumChildren(), 3);
        EXPECT_DOUBLE_EQ (curve.getPointTime (1).inUnits(), 1.0);

        // Straight line from 0 s, held value from 1 s (curve 1), outside values kept.
        EXPECT_FLOAT_EQ (curve.getValueAt (at (0.5)), 0.0f);
        EXPECT_FLOAT_EQ (curve.getValueAt (at (1.5)), 0.0f);
        EXPECT_FLOAT_EQ (curve.getValueAt (at (2.0)), 1.0f);
        EXPECT_FLOAT_EQ (curve.getValueAt (at (-1.0)), 0.0f);
        curve.removePoint (1);
        EXPECT_FLOAT_EQ (curve.getValueAt (at (1.5)), 0.75f);

        um.undo();
        EXPECT_EQ (curve.getNumPoints(), 2);
        um.undo();
        EXPECT_EQ (curve.getNumPoints(), 0);
    }

    TEST (AutomationCurve, MergeReplacesThePointsInsideTheRange)
    {
        AutomationCurve target, source;

        for (double t : { 0.0, 1.0, 2.0, 3.0 })
            target.addPoint (at (t), 0.0f, 0.0f);

        source.addPoint (at (0.0), 0.5f, 0.0f);
        source.addPoint (at (0.5), 1.0f, 0.0f);
        source.addPoint (at (5.0), 1.0f, 0.0f);    // past the range's length: left out

        target.mergeOtherCurve (source, { at (1.0), at (2.0) }, at (0.0));

        ASSERT_EQ (target.getNumPoints(), 4);
        EXPECT_DOUBLE_EQ (target.getPointTime (1).inUnits(), 1.0);
        EXPECT_FLOAT_EQ (target.getPointValue (1), 0.5f);
        EXPECT_DOUBLE_EQ (target.getPointTime (2).inUnits(), 1.5);
        EXPECT_DOUBLE_EQ (target.getPointTime (3).inUnits(), 3.0);
    }
}
