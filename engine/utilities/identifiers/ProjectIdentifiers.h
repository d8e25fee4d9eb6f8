#pragma once

#include <juce_core/juce_core.h>

// Projects and the project library.
// Upper-case names are element types, the rest property names; they are also the
// tag and attribute names of stored files, so a name never changes once it is written.
namespace quellmark::engine::IDs
{
   #define QUELLMARK_DECLARE_ID(name)  inline const juce::Identifier name (#name);

    QUELLMARK_DECLARE_ID (ACTIVE)
    QUELLMARK_DECLARE_ID (LIBRARY)
    QUELLMARK_DECLARE_ID (ROOT)
    QUELLMARK_DECLARE_ID (project)
    QUELLMARK_DECLARE_ID (uid)

   #undef QUELLMARK_DECLARE_ID
}
