#include "engine/utilities/CurveEditor.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/selection/CurveEditorPoint.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr float pointHitRadiusSquared = 25.0f;     // 5 pixels
        constexpr int dragStartThreshold = 2;
        constexpr float pixelsPerCurveUnit = 75.0f;
        constexpr float mergeDistance = 7.0f;
        constexpr float addPointDistance = 8.0f;
        constexpr double segmentCopyOffset = 0.0000001;
        constexpr int hoverTimeMs = 200;
    }

    CurveEditor::CurveEditor (Edit& e, SelectionManager& sm)
        : MouseHoverDetector (hoverTimeMs),
          edit (e),
          undoManager (&e.getUndoManager()),
          selectionManager (sm)
    {
        setAlwaysOnTop (true);
        setHoverComponent (this, false);
        selectionManager.addChangeListener (this);
    }

    CurveEditor::~CurveEditor()
    {
        selectionManager.removeChangeListener (this);

        for (auto* p : getSelectedPointsOfThisEditor())
            selectionManager.deselect (p);

        setHoverComponent (nullptr, false);
        deleteAllChildren();
    }

    //==============================================================================
    float CurveEditor::timeToX (TimePosition t) const
    {
        const auto length = (visibleEnd - visibleStart).inUnits();

        if (length <= 0.0)
            return 0.0f;

        return static_cast<float> ((t - visibleStart).inUnits() / length * getWidth());
    }

    TimePosition CurveEditor::xToTime (float x) const
    {
        if (getWidth() <= 0)
            return visibleStart;

        return visibleStart + (visibleEnd - visibleStart) * (static_cast<double> (x) / getWidth());
    }

    float CurveEditor::valueToY (float value) const
    {
        return (1.0f - (value - valueMinimum) / valueSpan) * static_cast<float> (getHeight() - 2) + 1.0f;
    }

    float CurveEditor::yToValue (float y) const
    {
        const auto usableHeight = static_cast<float> (juce::jmax (1, getHeight() - 2));
        return (1.0f - (y - 1.0f) / usableHeight) * valueSpan + valueMinimum;
    }

    juce::Point<float> CurveEditor::getPosition (const CurvePoint& p) const
    {
        auto time = TimePosition::fromUnits (p.position);

        if (p.kind == CurvePoint::TimeKind::beats)
            time = edit.getTempoSequence().toTime (BeatPosition::fromUnits (p.position));

        return { timeToX (time), valueToY (p.value) };
    }

    juce::Point<float> CurveEditor::getPointPosition (int index)
    {
        return { timeToX (getPointTime (index)), valueToY (getPointValue (index)) };
    }

    static TimePosition atLeastZero (TimePosition t)
    {
        return t < TimePosition() ? TimePosition() : t;
    }

    //==============================================================================
    void CurveEditor::selectPoint (int index, bool addToSelection)
    {
        if (index < 0 || index >= getNumPoints() || isPointSelected (index))
            return;

        if (auto* p = getSelectableForPoint (index))
            selectionManager.select (p, addToSelection);
    }

    juce::Array<CurveEditorPoint*> CurveEditor::getSelectedPointsOfThisEditor() const
    {
        auto points = selectionManager.getItemsOfType<CurveEditorPoint>();
        points.removeIf ([this] (CurveEditorPoint* p) { return p->editor.getComponent() != this; });
        return points;
    }

    CurveEditorPoint* CurveEditor::getSelectedPoint (int index) const
    {
        for (auto* p : getSelectedPointsOfThisEditor())
            if (p->index == index)
                return p;

        return nullptr;
    }

    bool CurveEditor::isPointSelected (int index) const
    {
        return getSelectedPoint (index) != nullptr;
    }

    bool CurveEditor::isAnyPointSelected() const
    {
        return ! getSelectedPointsOfThisEditor().isEmpty();
    }

    bool CurveEditor::isHighlighted() const
    {
        return isMouseOver (true) || curveSelected || isAnyPointSelected();
    }

    void CurveEditor::updateLineThickness()
    {
        const auto newThickness = isHighlighted() ? 2.0f : 1.0f;

        if (newThickness != lineThickness)
        {
            lineThickness = newThickness;
            repaint();
        }
    }

    //==============================================================================
    void CurveEditor::updateHover (juce::Point<float> mouse)
    {
        if (getCurveItem() == nullptr || pointBeingDragged >= 0)
            return;

        const auto x = juce::jmax (mouse.x, timeToX (TimePosition()));
        const juce::Point<float> pos (x, mouse.y);
        const auto numPoints = getNumPoints();

        int newPoint = -1, handleCandidate = -1;

        for (int i = 0; i < numPoints; ++i)
        {
            if (getPointTime (i) >= visibleEnd)
                break;

            if (getPointPosition (i).getDistanceSquaredFrom (pos) < pointHitRadiusSquared)
            {
                newPoint = i;
                break;
            }

            if (i < numPoints - 1
                 && getPosition (getCurveHandlePosition (i)).getDistanceSquaredFrom (pos) < pointHitRadiusSquared)
                handleCandidate = i;
        }

        if (newPoint != pointUnderMouse)
        {
            pointUnderMouse = newPoint;
            repaint();
        }

        if (! dragging)
        {
            const auto newHandle = newPoint < 0 ? handleCandidate : -1;

            if (newHandle != curveHandleUnderMouse)
            {
                curveHandleUnderMouse = newHandle;
                repaint();
            }
        }

        int newSegment = -1;

        if (pointUnderMouse < 0 && curveHandleUnderMouse < 0)
        {
            const auto mouseTime = xToTime (x);

            for (int j = 0; j < numPoints - 1; ++j)
                if (getPointTime (j) < mouseTime && mouseTime < getPointTime (j + 1))
                    newSegment = j;
        }

        if (newSegment != segmentUnderMouse)
        {
            segmentUnderMouse = newSegment;
            repaint();
        }

        updateLineThickness();
    }

    void CurveEditor::mouseMove (const juce::MouseEvent& e)
    {
        CRASH_TRACER
        updateHover (e.position);
    }

    void CurveEditor::mouseEnter (const juce::MouseEvent& e)
    {
        CRASH_TRACER
        updateHover (e.position);
    }

    void CurveEditor::mouseExit (const juce::MouseEvent& e)
    {
        CRASH_TRACER
        updateHover (e.position);
    }

    bool CurveEditor::hitTest (int x, int y)
    {
        if (visibleEnd <= visibleStart)
            return false;

        const auto fx = static_cast<float> (x), fy = static_cast<float> (y);
        const auto y1 = valueToY (getValueAt (atLeastZero (xToTime (fx - 3.0f))));
        const auto y2 = valueToY (getValueAt (atLeastZero (xToTime (fx + 3.0f))));

        if (fy > juce::jmin (y1, y2) - 4.0f && fy < juce::jmax (y1, y2) + 4.0f)
            return true;

        const auto numPoints = getNumPoints();

        for (int i = 0; i < numPoints; ++i)
        {
            if (getPointTime (i) >= visibleEnd)
                break;

            const auto p = getPointPosition (i);

            if (std::abs (p.x - fx) < 5.0f && std::abs (p.y - fy) < 7.0f)
                return true;
        }

        return false;
    }

    juce::MouseCursor CurveEditor::getMouseCursor()
    {
        if (pointUnderMouse >= 0 || curveHandleUnderMouse >= 0
             || juce::ModifierKeys::currentModifiers.isAltDown())
            return juce::MouseCursor::NormalCursor;

        return juce::MouseCursor::UpDownResizeCursor;
    }

    //==============================================================================
    void CurveEditor::mouseDown (const juce::MouseEvent& e)
    {
        CRASH_TRACER

        if (getCurveItem() == nullptr)
            return;

        if (e.mods.isAltDown())
        {
            mouseDoubleClick (e);
            return;
        }

        dragging = false;
        pointBeingDragged = pointUnderMouse;

        if (pointUnderMouse < 0)
        {
            moveFollowingPoints = false;

            if (curveHandleUnderMouse >= 0)
            {
                selectionManager.deselectAll();
                selectPoint (curveHandleUnderMouse, false);
            }
            else
            {
                selectionManager.select (getCurveItem(), e.mods.isShiftDown());
            }

            return;
        }

        const auto clicked = pointUnderMouse;
        moveFollowingPoints = e.mods.isShiftDown() && e.mods.isCommandDown();

        if (e.mods.isShiftDown() && isAnyPointSelected())
        {
            const auto selected = getSelectedPointsOfThisEditor();
            const auto anchor = selected.isEmpty() ? 0 : selected.getFirst()->index;

            selectionManager.deselectAll();

            for (int i = juce::jmin (anchor, clicked); i <= juce::jmax (anchor, clicked); ++i)
                selectPoint (i, true);
        }
        else if (e.mods.isCommandDown())
        {
            if (auto* p = getSelectedPoint (clicked))
                selectionManager.deselect (p);
            else
                selectPoint (clicked, true);
        }
        else
        {
            selectionManager.deselectAll();
            selectPoint (clicked, false);
        }
    }

    void CurveEditor::startDrag (const juce::MouseEvent& e)
    {
        dragging = true;

        if (managesTransactions)
            undoManager->beginNewTransaction();
        else
            beginDragEdit();

        dragStartTime = atLeastZero (xToTime (e.mouseDownPosition.x));
        dragStartValue = yToValue (e.mouseDownPosition.y);
        dragStartCurve = curveHandleUnderMouse >= 0 ? getPointCurve (curveHandleUnderMouse) : 0.0f;

        if (segmentUnderMouse >= 0 && e.mods.isCommandDown())
        {
            // Splits the segment off with copies of its ends, so that dragging makes a step.
            const auto first = segmentUnderMouse, second = segmentUnderMouse + 1;
            const auto t1 = getPointTime (first), t2 = getPointTime (second);
            const auto v1 = getPointValue (first), v2 = getPointValue (second);
            const auto c1 = getPointCurve (first), c2 = getPointCurve (second);

            const auto copy1 = addPoint (t1, v1, c1);
            const auto copy2 = addPoint (t2 - TimeDuration::fromUnits (segmentCopyOffset), v2, c2);
            ++segmentUnderMouse;

            selectionManager.deselectAll();
            selectPoint (copy1, true);
            selectPoint (copy2, true);
        }

        const auto numPoints = getNumPoints();

        if (segmentUnderMouse >= 0)
        {
            dragStartFirstValue = getPointValue (segmentUnderMouse);
            dragStartSecondValue = getPointValue (segmentUnderMouse + 1);
        }
        else if (curveHandleUnderMouse < 0 && pointUnderMouse < 0 && numPoints <= 1)
        {
            dragStartFirstValue = numPoints == 1 ? getPointValue (0) : getValueAt (TimePosition());
        }
        else if (numPoints > 0)
        {
            dragStartFirstValue = getPointValue (0);
            dragStartSecondValue = getPointValue (numPoints - 1);
        }
    }

    void CurveEditor::mouseDrag (const juce::MouseEvent& e)
    {
        CRASH_TRACER
        juce::Thread::yield();

        if (getCurveItem() == nullptr)
            return;

        if (! dragging)
        {
            if (e.getDistanceFromDragStart() < dragStartThreshold)
                return;

            startDrag (e);
        }

        // Every event applies its change to the curve as it was when the drag began.
        if (pointBeingDragged >= 0 && managesTransactions)
            undoManager->undoCurrentTransactionOnly();

        if (curveHandleUnderMouse >= 0)
            dragCurveHandle (e);
        else if (pointBeingDragged >= 0)
            dragPoint (e);
        else if (segmentUnderMouse >= 0)
            dragSegment (e);
        else
            dragWholeCurve (e);

        updateLineThickness();
        repaint();

        if (isAnyPointSelected())
            for (auto* p : selectionManager.getItemsOfType<CurveEditorPoint>())
                p->changed();
    }

    void CurveEditor::dragCurveHandle (const juce::MouseEvent& e)
    {
        CRASH_TRACER
        auto dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);

        if (! (getPointValue (curveHandleUnderMouse + 1) > getPointValue (curveHandleUnderMouse)))
            dy = -dy;

        const auto newCurve = juce::jlimit (-1.0f, 1.0f, static_cast<float> (dy) / pixelsPerCurveUnit + dragStartCurve);
        setPointCurve (curveHandleUnderMouse, newCurve);
        showBubbleForPointUnderMouse();
    }

    void CurveEditor::dragPoint (const juce::MouseEvent& e)
    {
        CRASH_TRACER
        auto newTime = snapTime (atLeastZero (xToTime (e.position.x)), e.mods);
        const auto removePassed = e.mods.isCommandDown();

        if (moveFollowingPoints)
        {
            const auto delta = newTime - dragStartTime;
            const auto numPoints = getNumPoints();

            if (delta > TimeDuration())
            {
                for (int i = numPoints - 1; i >= pointBeingDragged; --i)
                    movePoint (i, getPointTime (i) + delta, getPointValue (i), false);
            }
            else
            {
                const auto newIndex = movePoint (pointBeingDragged, getPointTime (pointBeingDragged) + delta,
                                                 getPointValue (pointBeingDragged), removePassed);
                pointUnderMouse = newIndex;

                for (int i = newIndex + 1; i < getNumPoints(); ++i)
                    movePoint (i, getPointTime (i) + delta, getPointValue (i), false);
            }
        }
        else
        {
            auto newValue = yToValue (e.position.y);

            if (juce::ModifierKeys::currentModifiers.isShiftDown())
            {
                const auto dx = std::abs (juce::roundToInt (e.position.x - e.mouseDownPosition.x));
                const auto dy = std::abs (juce::roundToInt (e.position.y - e.mouseDownPosition.y));

                if (dx > dy)
                    newValue = getPointValue (pointBeingDragged);
                else
                    newTime = getPointTime (pointBeingDragged);
            }

            pointUnderMouse = movePoint (pointBeingDragged, newTime, newValue, removePassed);
        }

        showBubbleForPointUnderMouse();
    }

    void CurveEditor::dragSegment (const juce::MouseEvent& e)
    {
        CRASH_TRACER
        const auto delta = yToValue (e.position.y) - dragStartValue;
        const auto first = segmentUnderMouse, second = segmentUnderMouse + 1;

        movePoint (first, getPointTime (first), dragStartFirstValue + delta, false);
        movePoint (second, getPointTime (second), dragStartSecondValue + delta, false);
    }

    void CurveEditor::dragWholeCurve (const juce::MouseEvent& e)
    {
        CRASH_TRACER
        const auto delta = yToValue (e.position.y) - dragStartValue;
        const auto numPoints = getNumPoints();

        if (numPoints == 0)
        {
            setValueWithoutPoints (dragStartFirstValue + delta);
        }
        else if (numPoints == 1 || getPointTime (0) > dragStartTime)
        {
            movePoint (0, getPointTime (0), dragStartFirstValue + delta, false);
        }
        else if (dragStartTime > getPointTime (numPoints - 1))
        {
            const auto last = numPoints - 1;
            movePoint (last, getPointTime (last), dragStartSecondValue + delta, false);
        }
    }

    void CurveEditor::mergeDroppedPointWithNeighbour()
    {
        // The dragged point's current index; the neighbours are looked for around it
        // (not around its index at the start of the drag, which after passing other
        // points would name one of them) so that only the dragged point is removed.
        const auto dropped = pointUnderMouse;
        const auto numPoints = getNumPoints();

        if (dropped < 0 || dropped >= numPoints)
            return;

        const auto droppedPos = getPointPosition (dropped);

        for (int i = juce::jmax (0, dropped - 1); i <= dropped + 1 && i < numPoints; ++i)
        {
            if (i != dropped && getPointPosition (i).getDistanceFrom (droppedPos) < mergeDistance)
            {
                removePoint (dropped);
                pointUnderMouse = -1;
                return;
            }
        }
    }

    void CurveEditor::mouseUp (const juce::MouseEvent& e)
    {
        CRASH_TRACER

        if (getCurveItem() == nullptr)
            return;

        if (dragging && pointBeingDragged >= 0)
            mergeDroppedPointWithNeighbour();

        if (dragging)
        {
            if (managesTransactions)
                undoManager->beginNewTransaction();
            else
                endDragEdit();
        }

        dragging = false;
        pointBeingDragged = -1;
        updateHover (e.position);
        updateLineThickness();
        repaint();
        hideBubble();
    }

    void CurveEditor::addPointAt (const juce::MouseEvent& e)
    {
        const auto time = snapTime (atLeastZero (xToTime (e.position.x)), e.mods);
        const auto value = getValueAt (time);

        if (std::abs (e.position.y - valueToY (value)) >= addPointDistance)
            return;

        undoManager->beginNewTransaction();
        const auto index = addPoint (time, value, newPointCurve);

        if (index >= 0)
        {
            selectionManager.deselectAll();
            selectPoint (index, false);
        }

        undoManager->beginNewTransaction();
    }

    void CurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
    {
        CRASH_TRACER

        if (getCurveItem() == nullptr)
            return;

        if (pointUnderMouse >= 0)
        {
            if (dragging)
                return;

            const auto index = pointUnderMouse;

            if (auto* p = getSelectedPoint (index))
                SelectionManager::deselectFromAllManagers (p);

            removePoint (index);
            pointUnderMouse = -1;
            repaint();
        }
        else
        {
            addPointAt (e);
        }
    }

    //==============================================================================
    void CurveEditor::paint (juce::Graphics& g)
    {
        CRASH_TRACER

        if (visibleStart == visibleEnd)
            return;

        const bool mouseOver = isMouseOver (true);
        const auto lineColour = getLineColour();
        const auto backgroundColour = getBackgroundColour();
        const auto clip = g.getClipBounds();
        const auto clipRight = static_cast<float> (clip.getRight());

        if (mouseOver || curveSelected)
        {
            const juce::Font font (13.0f);
            const auto name = getCurveName();
            const auto w = static_cast<int> (std::ceil (font.getStringWidthFloat (name)));
            const juce::Rectangle<int> label (getLabelRightEdge() - (w + 8), 0, w + 6, 16);

            g.setColour (getLabelBackgroundColour());
            g.fillRect (label);
            g.setColour (getLabelTextColour());
            g.setFont (font);
            g.drawText (name, label, juce::Justification::centred, true);
        }

        const auto numPoints = getNumPoints();
        const auto start = juce::jmax (0, nextIndexAfter (visibleStart) - 1);

        juce::Path path;
        auto lastY = valueToY (getValueAt (visibleStart));
        path.startNewSubPath (juce::jmax (0.0f, timeToX (TimePosition())), lastY);

        for (int j = start; j < numPoints - 1; ++j)
        {
            if (j == start)
                path.lineTo (getPointPosition (j));

            const auto next = getPointPosition (j + 1);
            const auto curve = getPointCurve (j);

            if (curve == 0.0f)
            {
                path.lineTo (next);
            }
            else if (curve >= -0.5f && curve <= 0.5f)
            {
                path.quadraticTo (getPosition (getCurveControlPoint (j)), next);
            }
            else
            {
                TimePosition t1, t2;
                float v1 = 0.0f, v2 = 0.0f;
                getCurveEnds (j, t1, v1, t2, v2);
                path.lineTo (timeToX (t1), valueToY (v1));
                path.quadraticTo (getPosition (getCurveControlPoint (j)), { timeToX (t2), valueToY (v2) });
                path.lineTo (next);
            }

            lastY = next.y;

            if (next.x > clipRight)
                break;
        }

        path.lineTo (static_cast<float> (getWidth()), lastY);
        g.setColour (lineColour);
        g.strokePath (path, juce::PathStrokeType (lineThickness));

        if (! (mouseOver || curveSelected || isAnyPointSelected()))
            return;

        juce::RectangleList<float> selectedPoints, otherPoints, hollowInsides;

        for (int i = start; i < numPoints; ++i)
        {
            const auto p = getPointPosition (i);

            if (p.x - 3.0f > clipRight)
                break;

            if (isPointSelected (i))
            {
                selectedPoints.add ({ p.x - 3.0f, p.y - 3.0f, 6.0f, 6.0f });
            }
            else
            {
                otherPoints.add ({ p.x - 3.0f, p.y - 3.0f, 6.0f, 6.0f });

                if (i != pointUnderMouse)
                    hollowInsides.add ({ p.x - 2.0f, p.y - 2.0f, 4.0f, 4.0f });
            }
        }

        g.setColour (getPointColour());
        g.fillRectList (otherPoints);
        g.setColour (backgroundColour);
        g.fillRectList (hollowInsides);
        g.setColour (getSelectedPointColour());
        g.fillRectList (selectedPoints);

        for (int i = start; i < numPoints - 1; ++i)
        {
            const auto h = getPosition (getCurveHandlePosition (i));

            if (h.x - 3.0f > clipRight)
                break;

            g.setColour (lineColour);
            g.fillEllipse (h.x - 3.0f, h.y - 3.0f, 6.0f, 6.0f);

            if (i != curveHandleUnderMouse && ! isPointSelected (i))
            {
                g.setColour (backgroundColour);
                g.fillEllipse (h.x - 2.0f, h.y - 2.0f, 4.0f, 4.0f);
            }
        }
    }

    //==============================================================================
    void CurveEditor::selectableObjectChanged (Selectable*)
    {
        updateLineThickness();
    }

    void CurveEditor::selectableObjectAboutToBeDeleted (Selectable*)
    {
        updateLineThickness();
    }

    void CurveEditor::changeListenerCallback (juce::ChangeBroadcaster* broadcaster)
    {
        if (broadcaster == &selectionManager)
        {
            auto* curveItem = getCurveItem();
            const auto nowSelected = curveItem != nullptr && selectionManager.isSelected (curveItem);

            if (nowSelected != curveSelected)
            {
                curveSelected = nowSelected;
                repaint();
            }

            updateLineThickness();
            return;
        }

        updateHover (getMouseXYRelative().toFloat());
        repaint();
        updateLineThickness();
    }

    void CurveEditor::mouseHovered (int, int)
    {
        showBubbleForPointUnderMouse();
    }

    void CurveEditor::mouseMovedAfterHover()
    {
        hideBubble();
    }
}
