#pragma once

#include <juce_core/juce_core.h>

namespace quellmark_utilities
{

/** A constrainer policy for ConstrainerWrapper that clamps values to a range fixed
    at compile time. The bounds are integers, also for floating-point types.
*/
template <typename Type, int minimum, int maximum>
struct RangeConstrainer
{
    static_assert (minimum <= maximum, "The range must not be inverted");

    static Type constrain (const Type& value)
    {
        return juce::jlimit (static_cast<Type> (minimum), static_cast<Type> (maximum), value);
    }
};

} // namespace quellmark_utilities
