#pragma once

#include <juce_core/juce_core.h>

// Audio file metadata: loop info, loop points and tags.
// Upper-case names are element types, the rest property names; they are also the
// tag and attribute names of stored files, so a name never changes once it is written.
namespace quellmark::engine::IDs
{
   #define QUELLMARK_DECLARE_ID(name)  inline const juce::Identifier name (#name);

    QUELLMARK_DECLARE_ID (ID3VORBISMETADATA)
    QUELLMARK_DECLARE_ID (LOOPINFO)
    QUELLMARK_DECLARE_ID (LOOPPOINT)
    QUELLMARK_DECLARE_ID (LOOPPOINTS)
    QUELLMARK_DECLARE_ID (TAG)
    QUELLMARK_DECLARE_ID (TAGS)
    QUELLMARK_DECLARE_ID (bpm)
    QUELLMARK_DECLARE_ID (oneShot)

   #undef QUELLMARK_DECLARE_ID
}
