#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/selection/Selectable.h"
#include "engine/utilities/MouseHoverDetector.h"
#include "engine/utilities/Time.h"
#include "engine/utilities/TransparentToMouseInTrackItemComp.h"

#include <cstdint>

namespace quellmark::engine
{
    class CurveEditorPoint;
    class Edit;
    class SelectionManager;

    //==============================================================================
    /** A point of a curve as an editor hands it over: a position in seconds or beats,
        and a value. */
    struct CurvePoint
    {
        enum class TimeKind : std::uint8_t
        {
            seconds = 0,
            beats = 1
        };

        CurvePoint() = default;
        CurvePoint (TimePosition t, float v) noexcept     : position (t.inUnits()), kind (TimeKind::seconds), value (v) {}
        CurvePoint (BeatPosition b, float v) noexcept     : position (b.inUnits()), kind (TimeKind::beats), value (v) {}

        double position = 0.0;
        TimeKind kind = TimeKind::seconds;
        float value = 0.0f;
    };

    //==============================================================================
    /**
        Draws one curve of points over a lane and lets the user edit it with the
        mouse: select, add, delete and drag points, drag a line segment up and down,
        and bend a segment by dragging its curve handle.

        It knows nothing of what the curve means: every read and write goes through
        the virtual operations, which a subclass implements. The owning view writes
        visibleStart and visibleEnd and then sets the bounds.

        Drags run in one undo transaction: each drag event of a point undoes the
        previous event's change and applies its own to the curve as it was at the
        start. A subclass that keeps its own edits turns managesTransactions off and
        gets beginDragEdit and endDragEdit instead.
    */
    class CurveEditor  : public juce::Component,
                         public SelectableListener,
                         public juce::ChangeListener,
                         public juce::TooltipClient,
                         public MouseHoverDetector,
                         public TransparentToMouseInTrackItemComp
    {
    public:
        CurveEditor (Edit&, SelectionManager&);
        ~CurveEditor() override;

        //==============================================================================
        /** An object the subclass associates with the editor; never used by the base. */
        virtual Selectable* getOwningItem()                                     { return nullptr; }

        /** Snaps a time for adding or moving points; the base leaves it unchanged. */
        virtual TimePosition snapTime (TimePosition t, juce::ModifierKeys)      { return t; }

        virtual float getValueAt (TimePosition) = 0;
        virtual TimePosition getPointTime (int index) = 0;
        virtual float getPointValue (int index) = 0;

        /** The curve of the segment that starts at the point: -1 to 1, 0 for straight. */
        virtual float getPointCurve (int index) = 0;

        virtual void removePoint (int index) = 0;

        /** Returns the new point's index, or a negative number when it was refused. */
        virtual int addPoint (TimePosition, float value, float curve) = 0;

        virtual int getNumPoints() = 0;

        /** Where the handle of the segment starting at the point lies on the curve. */
        virtual CurvePoint getCurveHandlePosition (int index) = 0;

        /** The control point of the quadratic piece of a bent segment. */
        virtual CurvePoint getCurveControlPoint (int index) = 0;

        /** The first point at or after the time; the number of points when none is. */
        virtual int nextIndexAfter (TimePosition) = 0;

        /** For a segment bent by more than 0.5 either way: where its straight part ends
            and where its quadratic part ends. */
        virtual void getCurveEnds (int index, TimePosition& time1, float& value1,
                                   TimePosition& time2, float& value2) = 0;

        /** Returns the point's index after the move. */
        virtual int movePoint (int index, TimePosition, float value, bool removePassedPoints) = 0;

        /** The value of a curve without points. */
        virtual void setValueWithoutPoints (float value) = 0;

        /** The selectable object of a point, or null. */
        virtual CurveEditorPoint* getSelectableForPoint (int index) = 0;

        virtual void setPointCurve (int index, float curve) = 0;
        virtual juce::String getCurveName() = 0;

        /** The x at which the name label ends. */
        virtual int getLabelRightEdge() = 0;

        /** The object that stands for the whole curve; while it is null the editor
            ignores the mouse. */
        virtual Selectable* getCurveItem() = 0;

        virtual bool hasCurve() = 0;

        /** Sets valueMinimum and valueSpan from the curve's source. */
        virtual void updateValueRange() = 0;

        virtual juce::Colour getLineColour() = 0;
        virtual juce::Colour getLabelTextColour() = 0;
        virtual juce::Colour getSelectedPointColour() = 0;
        virtual juce::Colour getBackgroundColour() = 0;
        virtual juce::Colour getLabelBackgroundColour() = 0;
        virtual juce::Colour getPointColour() = 0;

        virtual void showBubbleForPointUnderMouse() = 0;
        virtual void hideBubble() = 0;

        /** Called around a drag when the base does not manage undo transactions. */
        virtual void beginDragEdit()        {}
        virtual void endDragEdit()          {}

        //==============================================================================
        /** Selects the point, joining or replacing the selection; does nothing for an
            index outside the curve or a point already selected. */
        void selectPoint (int index, bool addToSelection);

        Edit& getEdit() const noexcept                                  { return edit; }
        SelectionManager& getSelectionManager() const noexcept          { return selectionManager; }

        int getPointUnderMouse() const noexcept                         { return pointUnderMouse; }
        int getCurveHandleUnderMouse() const noexcept                   { return curveHandleUnderMouse; }
        int getSegmentUnderMouse() const noexcept                       { return segmentUnderMouse; }
        float getLineThickness() const noexcept                         { return lineThickness; }

        /** Time and value under a position, and back. */
        float timeToX (TimePosition) const;
        TimePosition xToTime (float x) const;
        float valueToY (float value) const;
        float yToValue (float y) const;

        /** The pixel position of a curve point (beats are turned into seconds). */
        juce::Point<float> getPosition (const CurvePoint&) const;

        /** The pixel position of the point at the index. */
        juce::Point<float> getPointPosition (int index);

        /** Recomputes the line thickness (2 while highlighted, else 1). */
        void updateLineThickness();

        //==============================================================================
        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;
        juce::MouseCursor getMouseCursor() override;
        void paint (juce::Graphics&) override;

        void selectableObjectChanged (Selectable*) override;
        void selectableObjectAboutToBeDeleted (Selectable*) override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        //==============================================================================
        /** The visible time range; written by the owning view before it sets the bounds. */
        TimePosition visibleStart, visibleEnd;

    protected:
        void mouseHovered (int mouseX, int mouseY) override;
        void mouseMovedAfterHover() override;

        Edit& edit;
        juce::UndoManager* undoManager;
        SelectionManager& selectionManager;

        float valueMinimum = 0.0f;
        float valueSpan = 1.0f;

        int pointUnderMouse = -1;
        int pointBeingDragged = -1;
        int curveHandleUnderMouse = -1;
        int segmentUnderMouse = -1;
        bool dragging = false;
        bool moveFollowingPoints = false;
        TimePosition dragStartTime;
        float dragStartValue = 0.0f;
        float dragStartCurve = 0.0f;
        float dragStartFirstValue = 0.0f;
        float dragStartSecondValue = 0.0f;
        bool curveSelected = false;

        /** When false, drags call beginDragEdit and endDragEdit instead of opening and
            closing undo transactions. */
        bool managesTransactions = true;

        /** The curve given to points added by double click. */
        float newPointCurve = 0.0f;

        float lineThickness = 1.0f;

    private:
        void updateHover (juce::Point<float> mousePosition);
        void startDrag (const juce::MouseEvent&);
        void dragCurveHandle (const juce::MouseEvent&);
        void dragPoint (const juce::MouseEvent&);
        void dragSegment (const juce::MouseEvent&);
        void dragWholeCurve (const juce::MouseEvent&);
        void mergeDroppedPointWithNeighbour();
        void addPointAt (const juce::MouseEvent&);

        juce::Array<CurveEditorPoint*> getSelectedPointsOfThisEditor() const;
        CurveEditorPoint* getSelectedPoint (int index) const;
        bool isPointSelected (int index) const;
        bool isAnyPointSelected() const;
        bool isHighlighted() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveEditor)
    };
}
