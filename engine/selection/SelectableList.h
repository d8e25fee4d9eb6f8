#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Selectable;
    class SelectableClass;

    //==============================================================================
    /**
        An ordered list of selected objects, as handed to every SelectableClass
        operation, with a cache of each item's class.

        Appending keeps the cache valid; every other change of the items empties it,
        so a stale class is never returned.
    */
    class SelectableList
    {
    public:
        SelectableList() = default;
        SelectableList (const SelectableList&) = default;
        SelectableList& operator= (const SelectableList&) = default;

        /** Appends the item; the class cache stays as it is. */
        void add (Selectable*);

        /** Removes every occurrence of the item and empties the class cache. */
        void removeAllInstancesOf (Selectable*);

        /** Removes all items and the class cache, releasing their storage. */
        void clear();

        /** Empties the class cache only; the next lookups are fresh. */
        void clearClassCache();

        int size() const noexcept                               { return items.size(); }
        bool isEmpty() const noexcept                           { return items.isEmpty(); }
        bool contains (const Selectable* s) const noexcept      { return items.contains (const_cast<Selectable*> (s)); }

        /** The item at the index, or null outside the list. */
        Selectable* operator[] (int index) const noexcept       { return items[index]; }

        Selectable* const* begin() const noexcept               { return items.begin(); }
        Selectable* const* end() const noexcept                 { return items.end(); }

        const juce::Array<Selectable*>& getItems() const noexcept { return items; }

        /** True when both hold the same pointers in the same order. */
        bool hasSameItems (const SelectableList&) const noexcept;

        //==============================================================================
        /** The class of the item at the index, looked up once and then cached; null past
            the end, for a null item, or for an object of no registered class. */
        SelectableClass* getSelectableClass (int index);

        /** True for at most one item, or when every item has the dynamic type of the first. */
        bool areAllObjectsOfSameType() const;

    private:
        juce::Array<Selectable*> items;
        juce::Array<SelectableClass*> classes;
    };
}
