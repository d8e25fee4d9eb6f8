#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace quellmark::engine
{
    /** The one object of a type that lives while anyone holds it: the first caller creates
        it, later callers share it, and it goes when the last holder lets go. Thread-safe. */
    template <typename Type>
    std::shared_ptr<Type> getSharedInstance()
    {
        static juce::SpinLock instanceLock;
        static std::weak_ptr<Type> instance;

        const juce::SpinLock::ScopedLockType sl (instanceLock);

        if (auto existing = instance.lock())
            return existing;

        auto created = std::make_shared<Type>();
        instance = created;
        return created;
    }
}
