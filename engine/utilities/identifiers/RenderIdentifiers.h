#pragma once

#include <juce_core/juce_core.h>

// Render (export) options.
// Upper-case names are element types, the rest property names; they are also the
// tag and attribute names of stored files, so a name never changes once it is written.
namespace quellmark::engine::IDs
{
   #define QUELLMARK_DECLARE_ID(name)  inline const juce::Identifier name (#name);

    QUELLMARK_DECLARE_ID (renderBitDepth)
    QUELLMARK_DECLARE_ID (renderSampleRate)
    QUELLMARK_DECLARE_ID (renderStereo)
    QUELLMARK_DECLARE_ID (renderTracks)
    QUELLMARK_DECLARE_ID (renderType)

   #undef QUELLMARK_DECLARE_ID
}
