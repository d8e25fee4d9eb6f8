#pragma once

#include <juce_core/juce_core.h>

namespace quellmark_utilities
{

/** Holds one value that always passes through Constrainer::constrain on its way in,
    so that a juce::CachedValue<ConstrainerWrapper<...>> never shows or stores a value
    that the constrainer would change, whatever the tree holds.

    @see RangeConstrainer
*/
template <typename Type, typename Constrainer>
class ConstrainerWrapper
{
public:
    ConstrainerWrapper() : value (Constrainer::constrain (Type())) {}
    ConstrainerWrapper (const Type& newValue) : value (Constrainer::constrain (newValue)) {}

    ConstrainerWrapper& operator= (const Type& newValue)
    {
        value = Constrainer::constrain (newValue);
        return *this;
    }

    operator Type() const noexcept          { return value; }
    Type get() const noexcept               { return value; }

    /** Compares the held value with another wrapper or with a plain value. */
    template <typename OtherType>
    bool operator== (const OtherType& other) const      { return value == static_cast<Type> (other); }

private:
    Type value;
};

} // namespace quellmark_utilities

namespace juce
{
    /** Converts through the wrapped type; values read from a var are constrained. */
    template <typename Type, typename Constrainer>
    struct VariantConverter<quellmark_utilities::ConstrainerWrapper<Type, Constrainer>>
    {
        using Wrapper = quellmark_utilities::ConstrainerWrapper<Type, Constrainer>;

        static Wrapper fromVar (const var& v)       { return Wrapper (VariantConverter<Type>::fromVar (v)); }
        static var toVar (const Wrapper& w)         { return VariantConverter<Type>::toVar (w.get()); }
    };
}
