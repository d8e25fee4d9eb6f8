#pragma once

#include <juce_core/juce_core.h>

// Names that several subsystems share: generic properties (name, type, start, length...), the edit element and MIDI shorthand attributes.
// Upper-case names are element types, the rest property names; they are also the
// tag and attribute names of stored files, so a name never changes once it is written.
namespace quellmark::engine::IDs
{
   #define QUELLMARK_DECLARE_ID(name)  inline const juce::Identifier name (#name);

    QUELLMARK_DECLARE_ID (EDIT)
    QUELLMARK_DECLARE_ID (b)
    QUELLMARK_DECLARE_ID (c)
    QUELLMARK_DECLARE_ID (channel)
    QUELLMARK_DECLARE_ID (channelNumber)
    QUELLMARK_DECLARE_ID (colour)
    QUELLMARK_DECLARE_ID (denominator)
    QUELLMARK_DECLARE_ID (enabled)
    QUELLMARK_DECLARE_ID (frozen)
    QUELLMARK_DECLARE_ID (groupID)
    QUELLMARK_DECLARE_ID (hash)
    QUELLMARK_DECLARE_ID (id)
    QUELLMARK_DECLARE_ID (inMarker)
    QUELLMARK_DECLARE_ID (isComp)
    QUELLMARK_DECLARE_ID (key)
    QUELLMARK_DECLARE_ID (l)
    QUELLMARK_DECLARE_ID (length)
    QUELLMARK_DECLARE_ID (mute)
    QUELLMARK_DECLARE_ID (name)
    QUELLMARK_DECLARE_ID (numBeats)
    QUELLMARK_DECLARE_ID (numerator)
    QUELLMARK_DECLARE_ID (offset)
    QUELLMARK_DECLARE_ID (outMarker)
    QUELLMARK_DECLARE_ID (p)
    QUELLMARK_DECLARE_ID (pan)
    QUELLMARK_DECLARE_ID (paramID)
    QUELLMARK_DECLARE_ID (pluginID)
    QUELLMARK_DECLARE_ID (process)
    QUELLMARK_DECLARE_ID (rootNote)
    QUELLMARK_DECLARE_ID (semitonesUp)
    QUELLMARK_DECLARE_ID (sidechainSourceID)
    QUELLMARK_DECLARE_ID (start)
    QUELLMARK_DECLARE_ID (time)
    QUELLMARK_DECLARE_ID (type)
    QUELLMARK_DECLARE_ID (v)
    QUELLMARK_DECLARE_ID (value)
    QUELLMARK_DECLARE_ID (velocity)
    QUELLMARK_DECLARE_ID (ver)
    QUELLMARK_DECLARE_ID (volume)

   #undef QUELLMARK_DECLARE_ID
}
