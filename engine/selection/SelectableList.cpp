#include "engine/selection/SelectableList.h"
#include "engine/selection/Selectable.h"
#include "engine/selection/SelectableClass.h"

#include <typeinfo>

namespace quellmark::engine
{
    void SelectableList::add (Selectable* s)
    {
        items.add (s);
    }

    void SelectableList::removeAllInstancesOf (Selectable* s)
    {
        items.removeAllInstancesOf (s);
        clearClassCache();
    }

    void SelectableList::clear()
    {
        items.clear();
        classes.clear();
    }

    void SelectableList::clearClassCache()
    {
        classes.clearQuick();
    }

    bool SelectableList::hasSameItems (const SelectableList& other) const noexcept
    {
        return items == other.items;
    }

    SelectableClass* SelectableList::getSelectableClass (int index)
    {
        if (! juce::isPositiveAndBelow (index, items.size()))
            return nullptr;

        if (auto* cached = classes[index])
            return cached;

        while (classes.size() < items.size())
            classes.add (nullptr);

        auto* found = SelectableClass::lookUpSelectableClass (items.getUnchecked (index));
        classes.set (index, found);
        return found;
    }

    bool SelectableList::areAllObjectsOfSameType() const
    {
        if (items.size() <= 1)
            return true;

        // A null entry counts as a type of its own (typeid of a null object would throw).
        auto sameType = [] (const Selectable* a, const Selectable* b)
        {
            if (a == nullptr || b == nullptr)
                return a == b;

            return typeid (*a) == typeid (*b);
        };

        auto* first = items.getFirst();

        for (int i = items.size(); --i > 0;)
            if (! sameType (first, items.getUnchecked (i)))
                return false;

        return true;
    }
}
