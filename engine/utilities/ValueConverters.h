#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

// How engine values that JUCE cannot store by itself are written into trees.
namespace juce
{
    /** A colour is stored as its 32-bit ARGB value in hexadecimal (opaque green is ff008000). */
    template <>
    struct VariantConverter<juce::Colour>
    {
        static juce::Colour fromVar (const var& v)     { return juce::Colour::fromString (v.toString()); }
        static var toVar (const juce::Colour& c)       { return c.toString(); }
    };
}
