#pragma once

#include "engine/selection/Selectable.h"

namespace quellmark::engine
{
    /** A selectable point of a curve editor (tempo or automation curves). The
        editor that selects the point fills in its index and the object it points
        into. */
    class CurveEditorPoint  : public Selectable
    {
    public:
        CurveEditorPoint() = default;

        int index = 0;
        juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> item;
    };
}
