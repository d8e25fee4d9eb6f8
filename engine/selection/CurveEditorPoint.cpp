#include "engine/selection/CurveEditorPoint.h"
#include "engine/selection/SelectableList.h"
#include "engine/utilities/CurveEditor.h"

namespace quellmark::engine
{
    CurveEditorPoint::CurveEditorPoint (int pointIndex, CurveEditor& owner)
        : index (pointIndex), editor (&owner)
    {
    }

    CurveEditorPoint::~CurveEditorPoint()
    {
        notifyListenersOfDeletion();
        item = nullptr;
        editor = nullptr;
    }

    void CurveEditorPoint::selectionStatusChanged (bool)
    {
        if (auto* e = editor.getComponent())
        {
            e->updateLineThickness();
            e->repaint();
        }
    }

    //==============================================================================
    CurveEditorPoint::PointIndexes CurveEditorPoint::getPointIndexes (const SelectableList& items)
    {
        PointIndexes result;

        for (auto* s : items)
        {
            if (auto* p = dynamic_cast<CurveEditorPoint*> (s))
            {
                result.indexes.add (p->index);
                result.editor = p->editor.getComponent();
            }
        }

        result.indexes.sort();
        return result;
    }

    bool CurveEditorPoint::areAllOnOneEditor (const SelectableList& items)
    {
        CurveEditor* first = nullptr;
        bool foundOne = false;

        for (auto* s : items)
        {
            if (auto* p = dynamic_cast<CurveEditorPoint*> (s))
            {
                if (! foundOne)
                {
                    first = p->editor.getComponent();
                    foundOne = true;
                }
                else if (p->editor.getComponent() != first)
                {
                    return false;
                }
            }
        }

        return true;
    }

    bool CurveEditorPoint::isOneContiguousRun (const SelectableList& items)
    {
        const auto indexes = getPointIndexes (items).indexes;

        for (int i = 1; i < indexes.size(); ++i)
            if (indexes.getUnchecked (i) > indexes.getUnchecked (i - 1) + 1)
                return false;

        return areAllOnOneEditor (items);
    }

    TimeRange CurveEditorPoint::getTimeRange (const SelectableList& items)
    {
        const auto points = getPointIndexes (items);

        if (points.indexes.isEmpty() || points.editor == nullptr)
            return {};

        return { points.editor->getPointTime (points.indexes.getFirst()),
                 points.editor->getPointTime (points.indexes.getLast()) };
    }
}
