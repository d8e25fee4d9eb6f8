#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/selection/Selectable.h"
#include "engine/utilities/Time.h"

namespace quellmark::engine
{
    class CurveEditor;
    class SelectableList;

    /** A selectable point of a curve editor (tempo or automation curves). The
        editor that hands the point out fills in its index and itself. */
    class CurveEditorPoint  : public Selectable
    {
    public:
        CurveEditorPoint() = default;
        CurveEditorPoint (int pointIndex, CurveEditor&);
        ~CurveEditorPoint() override;

        /** The editor redraws the point in its new state. */
        void selectionStatusChanged (bool isNowSelected) override;
        void selectableAboutToBeDeleted() override      {}

        //==============================================================================
        struct PointIndexes
        {
            juce::Array<int> indexes;           ///< ascending
            CurveEditor* editor = nullptr;      ///< the editor of the last point in the list
        };

        /** The indexes of the curve points in the list, and their editor. */
        static PointIndexes getPointIndexes (const SelectableList&);

        /** True when every curve point in the list has the same editor (or there is none). */
        static bool areAllOnOneEditor (const SelectableList&);

        /** True when the points are on one editor and their indexes have no gap. */
        static bool isOneContiguousRun (const SelectableList&);

        /** From the earliest to the latest point's time; empty when there is no point. */
        static TimeRange getTimeRange (const SelectableList&);

        //==============================================================================
        int index = 0;
        juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> item;
        juce::Component::SafePointer<CurveEditor> editor;
    };
}
