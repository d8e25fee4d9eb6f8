#pragma once

#include "engine/utilities/Time.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class AutomatableParameter;

    //==============================================================================
    /**
        The automation of one parameter: points of time, value and curve, kept as the
        POINT children ("t", "v", "c") of an AUTOMATIONCURVE tree, ordered by time.

        A point's curve shapes the way to the next point: 0 is a straight line, values
        towards 1 hold the value longer before moving, values towards -1 move sooner;
        1 holds the value up to the next point.

        A curve made with the default constructor is a temporary one outside any edit,
        changed without undo. Message thread only.
    */
    class AutomationCurve
    {
    public:
        struct AutomationPoint
        {
            TimePosition time;
            float value = 0.0f;
            float curve = 0.0f;
        };

        /** A temporary curve with a tree of its own. */
        AutomationCurve();

        /** A curve over an existing AUTOMATIONCURVE tree; changes go through the undo
            manager (may be null). */
        AutomationCurve (const juce::ValueTree& state, juce::UndoManager*);

        /** A curve over a curve state (a new empty one when it is invalid) that belongs
            in the parent state: it is a child there only while it has points. */
        AutomationCurve (const juce::ValueTree& parentState, const juce::ValueTree& curveState, juce::UndoManager*);

        juce::ValueTree state;

        const juce::ValueTree& getParentState() const noexcept       { return parentState; }

        /** Adds the state to the parent while it has points and takes it out when it has
            none; nothing without a parent. */
        void updateParentAttachment();

        //==============================================================================
        /** The parameter the curve automates, or null. */
        void setOwnerParameter (AutomatableParameter*);
        AutomatableParameter* getOwnerParameter() const noexcept     { return ownerParameter; }

        /** The parameter's range (start, end; the end never below the start), or 0 to 1
            without a parameter. */
        juce::Range<float> getValueRange() const;

        /** The state's "paramID". */
        juce::String getParameterID() const;
        void setParameterID (const juce::String&);

        juce::UndoManager* getUndoManager() const noexcept           { return undoManager; }

        //==============================================================================
        int getNumPoints() const;
        AutomationPoint getPoint (int index) const;
        TimePosition getPointTime (int index) const;
        float getPointValue (int index) const;
        float getPointCurve (int index) const;

        /** The value the curve has at a time: the first point's value before it, the
            last point's after it; 0 for a curve without points. */
        float getValueAt (TimePosition) const;

        /** The same for points already copied out, in time order; allocates nothing. */
        static float getValueAt (const AutomationPoint* points, int numPoints, TimePosition) noexcept;

        /** Every point, in order. */
        juce::Array<AutomationPoint> getAllPoints() const;

        /** The time of the last point, or 0. */
        TimePosition getLastPointTime() const;

        //==============================================================================
        /** Adds a point in time order (after any point at the same time) and returns its index. */
        int addPoint (TimePosition, float value, float curve);

        void removePoint (int index);

        /** Copies of the points with start <= time < end, in order. */
        juce::Array<AutomationPoint> getPointsInRegion (TimeRange) const;

        /** The number of points with start <= time < end. */
        int countPointsInRegion (TimeRange) const;

        /** From the last point backwards, removes the points in [start, end) that add
            nothing: those whose neighbours hold the same value (a missing neighbour counts
            as the same), those equal in time and value to the next point, and those
            between two points at the same time. Stops once fewer than two points remain. */
        void removeRedundantPoints (TimeRange);

        /** Removes every point whose time lies in the range, both ends included. */
        void removePointsInRegion (TimeRange);

        /** Moves a point, keeping the points in time order. */
        void setPointTime (int index, TimePosition);

        /** Replaces this curve's points inside the destination range by the source's
            points from sourceStart on, shifted to the range start; the source's points
            past the range's length are left out. */
        void mergeOtherCurve (const AutomationCurve& source, TimeRange destinationRange, TimePosition sourceStart);

    private:
        juce::UndoManager* undoManager = nullptr;
        AutomatableParameter* ownerParameter = nullptr;
        juce::ValueTree parentState;

        juce::ValueTree getPointState (int index) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationCurve)
    };
}
