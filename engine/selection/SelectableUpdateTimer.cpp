#include "engine/selection/SelectableUpdateTimer.h"
#include "engine/utilities/CrashTracer.h"

namespace quellmark::engine
{
    namespace
    {
        std::atomic<SelectableUpdateTimer*> timerInstance { nullptr };
    }

    SelectableUpdateTimer::SelectableUpdateTimer (std::function<void()> onDestroyedCallback)
        : onDestroyed (std::move (onDestroyedCallback))
    {
    }

    SelectableUpdateTimer::~SelectableUpdateTimer()
    {
        if (onDestroyed != nullptr)
            onDestroyed();
    }

    SelectableUpdateTimer* SelectableUpdateTimer::getInstance() noexcept
    {
        return timerInstance.load();
    }

    SelectableUpdateTimer* SelectableUpdateTimer::createInstanceIfNeeded()
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (auto* existing = timerInstance.load())
            return existing;

        // Owned by the shutdown sweep of DeletedAtShutdown objects from here on.
        auto* timer = std::make_unique<SelectableUpdateTimer> ([] { clearInstance(); }).release();
        timerInstance = timer;
        return timer;
    }

    void SelectableUpdateTimer::clearInstance() noexcept
    {
        timerInstance = nullptr;
    }

    bool SelectableUpdateTimer::isSelectableValid (const Selectable* selectable)
    {
        if (selectable == nullptr)
            return false;

        if (auto* timer = getInstance())
            return timer->contains (selectable);

        return false;
    }

    //==============================================================================
    void SelectableUpdateTimer::addSelectable (Selectable* selectable)
    {
        const juce::ScopedLock sl (liveSetLock);
        liveSet.add (selectable);
    }

    void SelectableUpdateTimer::removeSelectable (Selectable* selectable)
    {
        const juce::ScopedLock sl (liveSetLock);
        liveSet.removeValue (selectable);
    }

    bool SelectableUpdateTimer::contains (const Selectable* selectable) const
    {
        const juce::ScopedLock sl (liveSetLock);
        return liveSet.contains (const_cast<Selectable*> (selectable));
    }

    void SelectableUpdateTimer::handleAsyncUpdate()
    {
        CRASH_TRACER
        juce::Array<Selectable*> toUpdate;

        {
            const juce::ScopedLock sl (liveSetLock);

            for (auto* s : liveSet)
                if (s->needsAnUpdate)
                    toUpdate.add (s);
        }

        // The lock is never held while listeners run: any of them may create or delete
        // selectables, including the ones still waiting here.
        for (auto* s : toUpdate)
            if (contains (s))
                s->deliverChangeCallbacks();
    }
}
