#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{

/**
    Keeps an array of live objects in step with the children of one parent tree.

    Each object keeps the child it was made for in a member called `state`. The
    owner says which children get objects and how objects are made and disposed
    of; the list follows every change of the parent (undo, scripts, other views)
    and keeps the objects in the order of their children.

    The owner calls rebuildObjects() at the end of its own constructor and
    freeObjects() at the start of its own destructor.

    Readers on other threads take arrayLock before touching `objects`.
*/
template <typename ObjectType, typename LockType = juce::DummyCriticalSection>
class ValueTreeObjectList : public juce::ValueTree::Listener
{
public:
    explicit ValueTreeObjectList (const juce::ValueTree& parentTree)
        : parent (parentTree)
    {
        parent.addListener (this);
    }

    ~ValueTreeObjectList() override
    {
        // The owner must have called freeObjects() in its destructor, as the
        // objects can only be deleted through its own deleteObject().
        jassert (objects.isEmpty());
        parent.removeListener (this);
    }

    //==============================================================================
    void rebuildObjects()
    {
        jassert (objects.isEmpty());

        for (const auto& child : parent)
            if (isSuitableType (child))
                if (auto* o = createNewObject (child))
                    objects.add (o);
    }

    void freeObjects()
    {
        parent.removeListener (this);

        const typename LockType::ScopedLockType sl (arrayLock);

        while (! objects.isEmpty())
            deleteObject (objects.removeAndReturn (objects.size() - 1));
    }

    //==============================================================================
    virtual bool isSuitableType (const juce::ValueTree&) const = 0;
    virtual ObjectType* createNewObject (const juce::ValueTree&) = 0;
    virtual void deleteObject (ObjectType*) = 0;

    virtual void newObjectAdded (ObjectType*) = 0;
    virtual void objectRemoved (ObjectType*) = 0;
    virtual void objectOrderChanged() = 0;

    //==============================================================================
    /** Orders two objects by the positions of their states among the parent's
        children; a state that is no longer a child counts as position -1. */
    int compareElements (ObjectType* first, ObjectType* second) const
    {
        if (! parent.isValid())
            return 0;

        return parent.indexOf (first->state) - parent.indexOf (second->state);
    }

    //==============================================================================
    juce::Array<ObjectType*> objects;
    juce::ValueTree parent;
    LockType arrayLock;

protected:
    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
    {
        if (! (isSuitableType (child) && child.getParent() == parent))
            return;

        // An appended child is the common case and is recognised without a search, so
        // that filling a long list stays linear.
        const bool isLastChild = parent.getChild (parent.getNumChildren() - 1) == child;
        auto* newObject = createNewObject (child);

        if (newObject == nullptr)
            return;

        {
            const typename LockType::ScopedLockType sl (arrayLock);

            if (isLastChild)
                objects.add (newObject);
            else
                objects.insert (findInsertIndex (newObject), newObject);
        }

        newObjectAdded (newObject);
    }

    void valueTreeChildRemoved (juce::ValueTree& exParent, juce::ValueTree& child, int) override
    {
        if (! (exParent == parent && isSuitableType (child)))
            return;

        const int index = indexOfState (child);

        if (index < 0)
            return;

        ObjectType* removed = nullptr;

        {
            const typename LockType::ScopedLockType sl (arrayLock);
            removed = objects.removeAndReturn (index);
        }

        objectRemoved (removed);
        deleteObject (removed);
    }

    void valueTreeChildOrderChanged (juce::ValueTree& tree, int, int) override
    {
        if (tree != parent)
            return;

        {
            const typename LockType::ScopedLockType sl (arrayLock);
            objects.sort (*this);
        }

        objectOrderChanged();
    }

private:
    // From the back, as lists are emptied from their last child.
    int indexOfState (const juce::ValueTree& state) const
    {
        for (int i = objects.size(); --i >= 0;)
            if (objects.getUnchecked (i)->state == state)
                return i;

        return -1;
    }

    // Binary search over the sorted objects for where a new one belongs.
    int findInsertIndex (ObjectType* newObject) const
    {
        int start = 0;
        int end = objects.size();

        while (start < end)
        {
            auto* first = objects.getUnchecked (start);

            if (compareElements (newObject, first) == 0)
                return start + 1;

            const int half = (start + end) / 2;
            auto* middle = objects.getUnchecked (half);

            if (half == start)
                return compareElements (newObject, middle) < 0 ? start : start + 1;

            if (compareElements (newObject, middle) >= 0)
                start = half;
            else
                end = half;
        }

        return start;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeObjectList)
};

} // namespace quellmark::engine
