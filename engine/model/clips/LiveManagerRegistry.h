#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    /** A lock and a list of live managers of one kind: each manager adds itself when
        it is built and removes itself when it goes, so engine-wide code can reach them.
    */
    template <typename ManagerType>
    class LiveManagerRegistry
    {
    public:
        LiveManagerRegistry() = default;

        void add (ManagerType& manager)
        {
            const juce::ScopedLock sl (lock);
            managers.addIfNotAlreadyThere (&manager);
        }

        void remove (ManagerType& manager)
        {
            const juce::ScopedLock sl (lock);
            managers.removeAllInstancesOf (&manager);
        }

        /** A copy of the list; hold getLock() while using the pointers on another thread. */
        juce::Array<ManagerType*> getManagers() const
        {
            const juce::ScopedLock sl (lock);
            return managers;
        }

        juce::CriticalSection& getLock() const noexcept   { return lock; }

    private:
        mutable juce::CriticalSection lock;
        juce::Array<ManagerType*> managers;

        JUCE_DECLARE_NON_COPYABLE (LiveManagerRegistry)
    };
}
