#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace quellmark::engine
{
    class Selectable;

    //==============================================================================
    /** Told when a Selectable changes (later, on the message thread, coalesced)
        and when it is about to be deleted (at once).
    */
    class SelectableListener
    {
    public:
        virtual ~SelectableListener() = default;

        virtual void selectableObjectChanged (Selectable*) = 0;
        virtual void selectableObjectAboutToBeDeleted (Selectable*) = 0;
    };

    //==============================================================================
    /**
        Base of everything the user can select and inspect.

        Every object registers itself in the process-wide live set kept by the
        SelectableUpdateTimer, so that code holding a raw pointer can ask whether the
        object still exists (SelectableUpdateTimer::isSelectableValid). Objects can also
        be held through a juce::WeakReference<Selectable>.

        Derived classes call notifyListenersOfDeletion() at the start of their own
        destructor, while the object is still whole; the base destructor only does the
        bookkeeping (live set, selections) and tells no listener.

        Listener lists are touched on the message thread only; changed() may be called
        from any thread.
    */
    class Selectable
    {
    public:
        Selectable();
        virtual ~Selectable();

        //==============================================================================
        virtual juce::String getSelectableDescription() = 0;

        /** Called by a SelectionManager right after this object joined (true) or left
            (false) its selection. */
        virtual void selectionStatusChanged (bool isNowSelected);

        /** Marks the object as changed; its listeners hear of it once, later, on the
            message thread, however often this is called before then. Returns at once. */
        virtual void changed();

        /** Drops a change notice that has not been delivered yet. */
        void cancelPendingChange() noexcept     { needsAnUpdate = false; }

        /** Called by notifyListenersOfDeletion() after the listeners were told. */
        virtual void selectableAboutToBeDeleted();

        //==============================================================================
        /** Ignores null and listeners already registered. */
        void addSelectableListener (SelectableListener*);

        /** Safe while the listeners are being called: the removed one is not called
            afterwards, and no other listener is skipped or called twice. */
        void removeSelectableListener (SelectableListener*);

        /** Takes the object out of the live set, tells the listeners, and removes it
            from every selection. Does its work only once. */
        void notifyListenersOfDeletion();

    private:
        friend class SelectableUpdateTimer;
        friend class juce::WeakReference<Selectable>;

        juce::WeakReference<Selectable>::Master masterReference;
        juce::ListenerList<SelectableListener> listeners;
        std::atomic<bool> needsAnUpdate { false };
        bool hasNotifiedListenersOfDeletion = false;

        void deliverChangeCallbacks();

        template <typename Callback>
        void callListeners (Callback&&);

        JUCE_DECLARE_NON_COPYABLE (Selectable)
    };
}
