#pragma once

#include "engine/selection/Selectable.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The one object per process that keeps the set of live Selectables and
        delivers their coalesced change notices on the message thread.

        The first engine creates it with createInstanceIfNeeded(); it is deleted by the
        shutdown sweep of juce::DeletedAtShutdown objects, and its destructor first runs
        the on-destroyed callback, which clears the process-wide pointer.
    */
    class SelectableUpdateTimer  : public juce::AsyncUpdater,
                                   public juce::DeletedAtShutdown
    {
    public:
        /** Prefer createInstanceIfNeeded(); the callback runs first thing in the destructor. */
        explicit SelectableUpdateTimer (std::function<void()> onDestroyed);
        ~SelectableUpdateTimer() override;

        /** The process-wide timer, or null while none exists. Any thread. */
        static SelectableUpdateTimer* getInstance() noexcept;

        /** Creates the process-wide timer unless one exists, with clearInstance() as its
            on-destroyed callback. Call on the message thread (the engine does so while
            it initialises). Returns the timer. */
        static SelectableUpdateTimer* createInstanceIfNeeded();

        /** Clears the process-wide pointer; the clean-up registered for the timer made by
            createInstanceIfNeeded(). */
        static void clearInstance() noexcept;

        /** True only for a pointer to a registered object that has not yet begun its
            deletion. False for null, and always false while no timer exists. */
        static bool isSelectableValid (const Selectable*);

        void handleAsyncUpdate() override;

    private:
        friend class Selectable;

        std::function<void()> onDestroyed;
        juce::CriticalSection liveSetLock;
        juce::SortedSet<Selectable*> liveSet;

        void addSelectable (Selectable*);
        void removeSelectable (Selectable*);
        bool contains (const Selectable*) const;

        JUCE_DECLARE_NON_COPYABLE (SelectableUpdateTimer)
    };
}
