#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace quellmark::engine
{
    /** Holds a value in an atomic so that a cached tree value can be read from other
        threads (the audio thread) without locks. Copies and assignments are atomic
        loads and stores with full fences. */
    template <typename Type>
    struct AtomicWrapper
    {
        AtomicWrapper() = default;
        AtomicWrapper (const Type& newValue) : value (newValue) {}
        AtomicWrapper (const AtomicWrapper& other) : value (other.value.load()) {}

        AtomicWrapper& operator= (const AtomicWrapper& other) noexcept
        {
            value.store (other.value.load());
            return *this;
        }

        bool operator== (const AtomicWrapper& other) const noexcept   { return value.load() == other.value.load(); }
        bool operator!= (const AtomicWrapper& other) const noexcept   { return ! operator== (other); }

        operator Type() const noexcept      { return value.load(); }

        std::atomic<Type> value { Type() };
    };
}

namespace juce
{
    template <typename Type>
    struct VariantConverter<quellmark::engine::AtomicWrapper<Type>>
    {
        static quellmark::engine::AtomicWrapper<Type> fromVar (const var& v)   { return static_cast<Type> (v); }
        static var toVar (const quellmark::engine::AtomicWrapper<Type>& w)     { return static_cast<Type> (w); }
    };
}
