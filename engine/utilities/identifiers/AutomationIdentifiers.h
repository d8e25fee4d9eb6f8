#pragma once

#include <juce_core/juce_core.h>

// Automation curves, their points and parameter mappings.
// Upper-case names are element types, the rest property names; they are also the
// tag and attribute names of stored files, so a name never changes once it is written.
namespace quellmark::engine::IDs
{
   #define QUELLMARK_DECLARE_ID(name)  inline const juce::Identifier name (#name);

    QUELLMARK_DECLARE_ID (AUTOMAPXML)
    QUELLMARK_DECLARE_ID (AUTOMATIONCURVE)
    QUELLMARK_DECLARE_ID (CONTROLLERMAPPINGS)
    QUELLMARK_DECLARE_ID (MAP)
    QUELLMARK_DECLARE_ID (MAPPEDPARAMETER)
    QUELLMARK_DECLARE_ID (POINT)
    QUELLMARK_DECLARE_ID (param)
    QUELLMARK_DECLARE_ID (t)

   #undef QUELLMARK_DECLARE_ID
}
