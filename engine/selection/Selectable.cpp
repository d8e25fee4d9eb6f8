#include "engine/selection/Selectable.h"
#include "engine/selection/SelectableUpdateTimer.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"

namespace quellmark::engine
{
    Selectable::Selectable()
    {
        if (auto* timer = SelectableUpdateTimer::getInstance())
            timer->addSelectable (this);
    }

    Selectable::~Selectable()
    {
        // Weak references read null from here on, so the bookkeeping below tells no
        // listener: a derived class that wants them told does so in its own destructor.
        masterReference.clear();
        notifyListenersOfDeletion();
    }

    void Selectable::selectionStatusChanged (bool) {}
    void Selectable::selectableAboutToBeDeleted() {}

    //==============================================================================
    void Selectable::changed()
    {
        if (listeners.isEmpty())
            return;

        if (auto* timer = SelectableUpdateTimer::getInstance())
        {
            needsAnUpdate = true;
            timer->triggerAsyncUpdate();
        }
    }

    void Selectable::addSelectableListener (SelectableListener* listener)
    {
        if (listener != nullptr)
            listeners.add (listener);
    }

    void Selectable::removeSelectableListener (SelectableListener* listener)
    {
        if (listener != nullptr)
            listeners.remove (listener);
    }

    //==============================================================================
    // Calls the listeners in registration order. Works on a snapshot so that one
    // removed during the loop is not called afterwards and one added is not called
    // now; stops as soon as a listener deletes this object.
    template <typename Callback>
    void Selectable::callListeners (Callback&& callback)
    {
        const juce::WeakReference<Selectable> self (this);
        juce::Array<SelectableListener*> snapshot;

        for (auto* l : listeners.getListeners())
            if (l != nullptr)
                snapshot.addIfNotAlreadyThere (l);

        for (auto* l : snapshot)
        {
            if (self == nullptr)
                return;

            if (listeners.contains (l))
                callback (*l);
        }
    }

    void Selectable::deliverChangeCallbacks()
    {
        needsAnUpdate = false;
        callListeners ([this] (SelectableListener& l) { l.selectableObjectChanged (this); });
    }

    void Selectable::notifyListenersOfDeletion()
    {
        if (hasNotifiedListenersOfDeletion)
            return;

        hasNotifiedListenersOfDeletion = true;

        if (auto* timer = SelectableUpdateTimer::getInstance())
            timer->removeSelectable (this);

        if (! listeners.isEmpty())
        {
            CRASH_TRACER
            callListeners ([this] (SelectableListener& l) { l.selectableObjectAboutToBeDeleted (this); });
        }

        selectableAboutToBeDeleted();

        SelectionManager::deselectFromAllManagers (this);
    }
}
