#include <gtest/gtest.h>

#include "engine/selection/CurveEditorPoint.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CurveEditor.h"
#include "tests/common/TestEngine.h"

namespace
{
    using namespace quellmark::engine;

    TimePosition secs (double s)   { return TimePosition::fromUnits (s); }

    struct CurveItem  : public Selectable
    {
        ~CurveItem() override                               { notifyListenersOfDeletion(); }
        juce::String getSelectableDescription() override    { return "Curve"; }
    };

    struct TestPoint  : public CurveEditorPoint
    {
        using CurveEditorPoint::CurveEditorPoint;
        juce::String getSelectableDescription() override    { return "Point " + juce::String (index); }
    };

    /** A straight-line curve kept in a tree, so that the edit's undo manager can undo it. */
    class TestCurveEditor  : public CurveEditor
    {
    public:
        TestCurveEditor (Edit& e, SelectionManager& sm)  : CurveEditor (e, sm)
        {
            visibleStart = secs (0.0);
            visibleEnd = secs (10.0);
            setBounds (0, 0, 1000, 102);    // 100 pixels per second and per unit of value
        }

        ~TestCurveEditor() override
        {
            points.clear();
        }

        void setPoints (std::initializer_list<std::pair<double, float>> newPoints)
        {
            tree.removeAllChildren (nullptr);

            for (auto [t, v] : newPoints)
                addPoint (secs (t), v, 0.0f);
        }

        juce::ValueTree getPoint (int i) const              { return tree.getChild (i); }
        double timeOf (int i) const                         { return getPoint (i)["t"]; }
        float valueOf (int i) const                         { return getPoint (i)["v"]; }

        //==============================================================================
        float getValueAt (TimePosition t) override
        {
            const auto n = getNumPoints();

            if (n == 0)
                return valueWithoutPoints;

            if (t <= getPointTime (0))
                return getPointValue (0);

            for (int i = 0; i < n - 1; ++i)
            {
                const auto t1 = getPointTime (i), t2 = getPointTime (i + 1);

                if (t < t2)
                {
                    const auto a = (t - t1) / (t2 - t1);
                    return getPointValue (i) + (float) a * (getPointValue (i + 1) - getPointValue (i));
                }
            }

            return getPointValue (n - 1);
        }

        TimePosition getPointTime (int i) override          { return secs (timeOf (i)); }
        float getPointValue (int i) override                { return valueOf (i); }
        float getPointCurve (int i) override                { return getPoint (i)["c"]; }
        void removePoint (int i) override                   { tree.removeChild (i, undoManager); }
        int getNumPoints() override                         { return tree.getNumChildren(); }

        int addPoint (TimePosition t, float value, float curve) override
        {
            if (refuseNewPoints)
                return -1;

            juce::ValueTree p ("POINT");
            p.setProperty ("t", t.inUnits(), nullptr).setProperty ("v", value, nullptr).setProperty ("c", curve, nullptr);
            const auto index = nextIndexAfter (t + TimeDuration::fromUnits (1.0e-12));
            tree.addChild (p, index, undoManager);
            return index;
        }

        CurvePoint getCurveHandlePosition (int i) override
        {
            return { secs ((timeOf (i) + timeOf (i + 1)) / 2.0), (valueOf (i) + valueOf (i + 1)) / 2.0f };
        }

        CurvePoint getCurveControlPoint (int i) override    { return getCurveHandlePosition (i); }

        int nextIndexAfter (TimePosition t) override
        {
            for (int i = 0; i < getNumPoints(); ++i)
                if (getPointTime (i) >= t)
                    return i;

            return getNumPoints();
        }

        void getCurveEnds (int i, TimePosition& t1, float& v1, TimePosition& t2, float& v2) override
        {
            t1 = getPointTime (i);       v1 = getPointValue (i);
            t2 = getPointTime (i + 1);   v2 = getPointValue (i + 1);
        }

        int movePoint (int i, TimePosition t, float value, bool removePassedPoints) override
        {
            auto p = getPoint (i);
            const auto oldTime = getPointTime (i);
            tree.removeChild (i, undoManager);

            if (removePassedPoints)
                for (int j = getNumPoints(); --j >= 0;)
                    if (juce::Range<double>::between (oldTime.inUnits(), t.inUnits()).contains (timeOf (j)))
                        tree.removeChild (j, undoManager);

            p.setProperty ("t", t.inUnits(), undoManager).setProperty ("v", value, undoManager);
            const auto index = nextIndexAfter (t + TimeDuration::fromUnits (1.0e-12));
            tree.addChild (p, index, undoManager);
            return index;
        }

        void setValueWithoutPoints (float v) override       { valueWithoutPoints = v; }

        CurveEditorPoint* getSelectableForPoint (int i) override
        {
            return points.add (std::make_unique<TestPoint> (i, *this));
        }

        void setPointCurve (int i, float c) override        { getPoint (i).setProperty ("c", c, undoManager); }
        juce::String getCurveName() override                { return "Volume"; }
        int getLabelRightEdge() override                    { return getWidth(); }
        Selectable* getCurveItem() override                 { return &curveItem; }
        bool hasCurve() override                            { return true; }
        void updateValueRange() override                    {}

        juce::Colour getLineColour() override               { return juce::Colours::red; }
        juce::Colour getLabelTextColour() override          { return juce::Colours::white; }
        juce::Colour getSelectedPointColour() override      { return juce::Colours::yellow; }
        juce::Colour getBackgroundColour() override         { return juce::Colours::black; }
        juce::Colour getLabelBackgroundColour() override    { return juce::Colours::grey; }
        juce::Colour getPointColour() override              { return juce::Colours::blue; }

        void showBubbleForPointUnderMouse() override        { ++bubblesShown; }
        void hideBubble() override                          {}
        juce::String getTooltip() override                  { return {}; }

        juce::Array<int> getSelectedIndexes() const
        {
            juce::Array<int> result;

            for (auto* p : selectionManager.getItemsOfType<CurveEditorPoint>())
                result.addUsingDefaultSort (p->index);

            return result;
        }

        juce::ValueTree tree { "CURVE" };
        CurveItem curveItem;
        float valueWithoutPoints = 0.5f;
        bool refuseNewPoints = false;
        int bubblesShown = 0;
        juce::OwnedArray<TestPoint> points;
    };

    //==============================================================================
    struct CurveEditorTest  : public ::testing::Test
    {
        CurveEditorTest()
        {
            editor.setPoints ({ { 1.0, 0.2f }, { 3.0, 0.8f }, { 6.0, 0.5f } });   // (100, 81) (300, 21) (600, 51)
            edit->getUndoManager().clearUndoHistory();
        }

        ~CurveEditorTest() override
        {
            juce::ModifierKeys::currentModifiers = {};
        }

        juce::MouseEvent event (juce::Point<float> pos, juce::Point<float> down, juce::ModifierKeys mods = {}, int clicks = 1)
        {
            return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                     &editor, &editor, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(),
                     clicks, pos != down };
        }

        void move (juce::Point<float> pos)
        {
            editor.mouseMove (event (pos, pos));
        }

        void click (juce::Point<float> pos, juce::ModifierKeys mods = {})
        {
            move (pos);
            editor.mouseDown (event (pos, pos, mods));
            editor.mouseUp (event (pos, pos, mods));
        }

        void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> steps, juce::ModifierKeys mods = {})
        {
            move (from);
            editor.mouseDown (event (from, from, mods));

            for (auto p : steps)
                editor.mouseDrag (event (p, from, mods));

            editor.mouseUp (event (*(steps.end() - 1), from, mods));
        }

        void doubleClick (juce::Point<float> pos, juce::ModifierKeys mods = {})
        {
            move (pos);
            editor.mouseDoubleClick (event (pos, pos, mods, 2));
        }

        quellmark::testing::TestEngine engine;
        std::unique_ptr<Edit> edit = engine.createEdit();
        SelectionManager selectionManager { engine.engine };
        TestCurveEditor editor { *edit, selectionManager };

        const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
        const juce::ModifierKeys ctrl { juce::ModifierKeys::commandModifier };
        const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };
    };
}

//==============================================================================
TEST_F (CurveEditorTest, FindsThePointHandleOrSegmentUnderTheMouse)
{
    EXPECT_FLOAT_EQ (editor.timeToX (secs (3.0)), 300.0f);
    EXPECT_FLOAT_EQ (editor.valueToY (0.8f), 21.0f);
    EXPECT_NEAR (editor.yToValue (21.0f), 0.8f, 1.0e-6f);
    EXPECT_NEAR (editor.xToTime (450.0f).inUnits(), 4.5, 1.0e-9);

    struct Case { juce::Point<float> pos; int point, handle, segment; };

    for (auto c : { Case { { 103, 83 }, 0, -1, -1 },      // within 5 pixels of the first point
                    Case { { 104, 85 }, -1, -1, 0 },      // 5.6 pixels away: the segment after it
                    Case { { 201, 50 }, -1, 0, -1 },      // the first segment's handle
                    Case { { 400, 90 }, -1, -1, 1 },
                    Case { { 800, 50 }, -1, -1, -1 } })   // after the last point
    {
        move (c.pos);
        EXPECT_EQ (editor.getPointUnderMouse(), c.point) << c.pos.toString();
        EXPECT_EQ (editor.getCurveHandleUnderMouse(), c.handle) << c.pos.toString();
        EXPECT_EQ (editor.getSegmentUnderMouse(), c.segment) << c.pos.toString();
    }

    // Only the line (within 4 pixels of its span over x +-3) and the points take the mouse.
    EXPECT_TRUE (editor.hitTest (200, 53));
    EXPECT_FALSE (editor.hitTest (200, 60));
    EXPECT_TRUE (editor.hitTest (300, 27));
    EXPECT_TRUE (editor.hitTest (800, 53));
    EXPECT_FALSE (editor.hitTest (800, 70));
}

TEST_F (CurveEditorTest, ClicksSelectPointsRangesAndTheCurve)
{
    click ({ 100, 81 });
    EXPECT_EQ (editor.getSelectedIndexes(), juce::Array<int> (0));
    EXPECT_FLOAT_EQ (editor.getLineThickness(), 2.0f);

    click ({ 600, 51 }, ctrl);
    EXPECT_EQ (editor.getSelectedIndexes(), juce::Array<int> (0, 2));

    click ({ 100, 81 }, ctrl);
    EXPECT_EQ (editor.getSelectedIndexes(), juce::Array<int> (2));

    click ({ 100, 81 }, shift);
    EXPECT_EQ (editor.getSelectedIndexes(), juce::Array<int> (0, 1, 2));

    click ({ 300, 21 });
    EXPECT_EQ (editor.getSelectedIndexes(), juce::Array<int> (1));

    // A handle selects its segment's first point; the line selects the curve item.
    click ({ 450, 36 });
    EXPECT_EQ (editor.getSelectedIndexes(), juce::Array<int> (1));

    click ({ 800, 51 });
    EXPECT_TRUE (selectionManager.isSelected (&editor.curveItem));
    EXPECT_TRUE (editor.getSelectedIndexes().isEmpty());

    selectionManager.deselectAll();
    EXPECT_FLOAT_EQ (editor.getLineThickness(), 1.0f);
}

TEST_F (CurveEditorTest, DraggingAPointMovesItAsOneUndoableStep)
{
    // One pixel is not a drag.
    drag ({ 300, 21 }, { { 301, 21 } });
    EXPECT_DOUBLE_EQ (editor.timeOf (1), 3.0);
    EXPECT_FALSE (edit->getUndoManager().canUndo());

    drag ({ 300, 21 }, { { 302, 21 }, { 350, 61 }, { 400, 41 } });
    ASSERT_EQ (editor.getNumPoints(), 3);
    EXPECT_NEAR (editor.timeOf (1), 4.0, 1.0e-9);
    EXPECT_NEAR (editor.valueOf (1), 0.6f, 1.0e-5f);
    EXPECT_GT (editor.bubblesShown, 0);

    edit->getUndoManager().undo();
    EXPECT_NEAR (editor.timeOf (1), 3.0, 1.0e-9);
    EXPECT_NEAR (editor.valueOf (1), 0.8f, 1.0e-5f);
    EXPECT_FALSE (edit->getUndoManager().canUndo());
}

TEST_F (CurveEditorTest, ShiftKeepsADraggedPointOnTheAxisOfTheLargerMovement)
{
    juce::ModifierKeys::currentModifiers = shift;

    drag ({ 300, 21 }, { { 350, 31 } }, shift);
    EXPECT_NEAR (editor.timeOf (1), 3.5, 1.0e-9);
    EXPECT_NEAR (editor.valueOf (1), 0.8f, 1.0e-5f);

    drag ({ 350, 21 }, { { 360, 61 } }, shift);
    EXPECT_NEAR (editor.timeOf (1), 3.5, 1.0e-9);
    EXPECT_NEAR (editor.valueOf (1), 0.4f, 1.0e-5f);
}

TEST_F (CurveEditorTest, ShiftCtrlDragMovesAllLaterPoints)
{
    drag ({ 300, 21 }, { { 350, 30 } }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier));
    EXPECT_NEAR (editor.timeOf (0), 1.0, 1.0e-9);
    EXPECT_NEAR (editor.timeOf (1), 3.5, 1.0e-9);
    EXPECT_NEAR (editor.timeOf (2), 6.5, 1.0e-9);
    EXPECT_NEAR (editor.valueOf (1), 0.8f, 1.0e-5f);

    edit->getUndoManager().undo();
    drag ({ 300, 21 }, { { 250, 21 } }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::commandModifier));
    EXPECT_NEAR (editor.timeOf (1), 2.5, 1.0e-9);
    EXPECT_NEAR (editor.timeOf (2), 5.5, 1.0e-9);
}

TEST_F (CurveEditorTest, APointDroppedOnANeighbourIsRemovedButPassedPointsStay)
{
    drag ({ 300, 21 }, { { 597, 54 } });
    ASSERT_EQ (editor.getNumPoints(), 2);
    EXPECT_DOUBLE_EQ (editor.timeOf (1), 6.0);

    edit->getUndoManager().undo();
    ASSERT_EQ (editor.getNumPoints(), 3);

    // Dragged past its neighbour, the first point takes index 1; the point it
    // passed is far from where it was dropped and must survive.
    drag ({ 100, 81 }, { { 310, 81 } });
    ASSERT_EQ (editor.getNumPoints(), 3);
    EXPECT_DOUBLE_EQ (editor.timeOf (0), 3.0);
    EXPECT_NEAR (editor.timeOf (1), 3.1, 1.0e-9);
    EXPECT_FLOAT_EQ (editor.valueOf (0), 0.8f);
}

TEST_F (CurveEditorTest, DoubleClickAddsOnTheLineAndRemovesPoints)
{
    // 4.5 s lies on the line at 0.65, y 36.
    doubleClick ({ 450, 45 });
    EXPECT_EQ (editor.getNumPoints(), 3);

    doubleClick ({ 450, 43 });
    ASSERT_EQ (editor.getNumPoints(), 4);
    EXPECT_NEAR (editor.timeOf (2), 4.5, 1.0e-9);
    EXPECT_NEAR (editor.valueOf (2), 0.65f, 1.0e-5f);
    EXPECT_EQ (editor.getSelectedIndexes(), juce::Array<int> (2));

    edit->getUndoManager().undo();
    EXPECT_EQ (editor.getNumPoints(), 3);

    editor.refuseNewPoints = true;
    selectionManager.deselectAll();
    doubleClick ({ 450, 36 });
    EXPECT_EQ (editor.getNumPoints(), 3);
    EXPECT_TRUE (editor.getSelectedIndexes().isEmpty());

    click ({ 300, 21 });
    doubleClick ({ 300, 21 });
    ASSERT_EQ (editor.getNumPoints(), 2);
    EXPECT_TRUE (editor.getSelectedIndexes().isEmpty());

    // Alt-click acts as a double click.
    move ({ 100, 81 });
    editor.mouseDown (event ({ 100, 81 }, { 100, 81 }, alt));
    EXPECT_EQ (editor.getNumPoints(), 1);
}

TEST_F (CurveEditorTest, DraggingAHandleBendsTheSegment)
{
    struct Case { juce::Point<float> handle; float dy, expected; };

    for (auto c : { Case { { 200, 51 }, 75.0f, 1.0f },      // rising: down bends positive
                    Case { { 200, 51 }, 37.0f, 37.0f / 75.0f },
                    Case { { 200, 51 }, -150.0f, -1.0f },   // clamped
                    Case { { 450, 36 }, 75.0f, -1.0f } })   // falling: down bends negative
    {
        const auto segment = c.handle.x < 300 ? 0 : 1;
        editor.getPoint (segment).setProperty ("c", 0.0f, nullptr);
        drag (c.handle, { c.handle.translated (0, c.dy) });
        EXPECT_NEAR (editor.getPointCurve (segment), c.expected, 1.0e-5f) << c.dy;
        EXPECT_DOUBLE_EQ (editor.timeOf (segment), segment == 0 ? 1.0 : 3.0);
    }
}

TEST_F (CurveEditorTest, DraggingASegmentOrTheWholeCurveMovesValues)
{
    // The segment from 3 s to 6 s, at 4 s (value 0.7, y 31).
    drag ({ 400, 31 }, { { 400, 21 } });
    EXPECT_NEAR (editor.valueOf (1), 0.9f, 1.0e-5f);
    EXPECT_NEAR (editor.valueOf (2), 0.6f, 1.0e-5f);
    EXPECT_NEAR (editor.valueOf (0), 0.2f, 1.0e-5f);

    // Ctrl splits the segment off with copies of its ends and moves the copies.
    drag ({ 400, 21 }, { { 400, 41 } }, ctrl);
    ASSERT_EQ (editor.getNumPoints(), 5);
    EXPECT_NEAR (editor.valueOf (1), 0.9f, 1.0e-5f);
    EXPECT_NEAR (editor.valueOf (2), 0.7f, 1.0e-5f);
    EXPECT_NEAR (editor.valueOf (3), 0.4f, 1.0e-5f);
    EXPECT_NEAR (editor.timeOf (3), 6.0 - 0.0000001, 1.0e-9);
    EXPECT_NEAR (editor.valueOf (4), 0.6f, 1.0e-5f);
    EXPECT_EQ (editor.getSelectedIndexes(), juce::Array<int> (2, 3));

    // After the last point the whole-curve drag moves the last point.
    drag ({ 800, 41 }, { { 800, 31 } });
    EXPECT_NEAR (editor.valueOf (4), 0.7f, 1.0e-5f);

    // A curve without points is one value.
    editor.setPoints ({});
    drag ({ 500, 51 }, { { 500, 41 } });
    EXPECT_NEAR (editor.valueWithoutPoints, 0.6f, 1.0e-5f);
}

TEST_F (CurveEditorTest, PaintsTheLineThroughThePoints)
{
    auto render = [this]
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    };

    auto isLine = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 80 && c.getBlue() < 80; };

    auto image = render();
    EXPECT_TRUE (isLine (image.getPixelAt (200, 51)));
    EXPECT_TRUE (isLine (image.getPixelAt (450, 36)));
    EXPECT_TRUE (isLine (image.getPixelAt (50, 81)));     // flat before the first point
    EXPECT_TRUE (isLine (image.getPixelAt (900, 51)));    // and after the last
    EXPECT_EQ (image.getPixelAt (200, 80).getAlpha(), 0);
    EXPECT_NE (image.getPixelAt (100, 78), juce::Colours::yellow);

    // A selected point is drawn in the selected-point colour.
    click ({ 300, 21 });
    image = render();
    EXPECT_EQ (image.getPixelAt (302, 19), juce::Colours::yellow);

    editor.setPoints ({});
    image = render();
    EXPECT_TRUE (isLine (image.getPixelAt (5, 51)));
    EXPECT_TRUE (isLine (image.getPixelAt (995, 51)));
}

TEST_F (CurveEditorTest, PointListQueriesAndCleanUp)
{
    SelectionManager otherManager { engine.engine };
    TestCurveEditor other { *edit, otherManager };
    other.setPoints ({ { 2.0, 0.5f } });

    SelectableList list;
    EXPECT_TRUE (CurveEditorPoint::areAllOnOneEditor (list));
    EXPECT_TRUE (CurveEditorPoint::getTimeRange (list).isEmpty());

    list.add (editor.getSelectableForPoint (2));
    list.add (&editor.curveItem);
    list.add (editor.getSelectableForPoint (0));

    auto indexes = CurveEditorPoint::getPointIndexes (list);
    EXPECT_EQ (indexes.indexes, juce::Array<int> (0, 2));
    EXPECT_EQ (indexes.editor, &editor);
    EXPECT_FALSE (CurveEditorPoint::isOneContiguousRun (list));
    EXPECT_DOUBLE_EQ (CurveEditorPoint::getTimeRange (list).getStart().inUnits(), 1.0);
    EXPECT_DOUBLE_EQ (CurveEditorPoint::getTimeRange (list).getEnd().inUnits(), 6.0);

    list.add (editor.getSelectableForPoint (1));
    EXPECT_TRUE (CurveEditorPoint::isOneContiguousRun (list));

    list.add (other.getSelectableForPoint (0));
    EXPECT_FALSE (CurveEditorPoint::areAllOnOneEditor (list));
    EXPECT_FALSE (CurveEditorPoint::isOneContiguousRun (list));

    // An editor that goes takes its points out of the selection.
    {
        TestCurveEditor temporary { *edit, selectionManager };
        temporary.setPoints ({ { 1.0, 0.5f } });
        temporary.selectPoint (0, false);
        editor.selectPoint (1, true);
        EXPECT_EQ (selectionManager.getNumObjectsSelected(), 2);
    }

    EXPECT_EQ (selectionManager.getNumObjectsSelected(), 1);
    EXPECT_EQ (editor.getSelectedIndexes(), juce::Array<int> (1));

    editor.selectPoint (3, true);
    editor.selectPoint (-1, true);
    EXPECT_EQ (selectionManager.getNumObjectsSelected(), 1);
}
