#pragma once

#include <juce_core/juce_core.h>

// Tracks of every kind, track comps and the per-track view and routing state.
// Upper-case names are element types, the rest property names; they are also the
// tag and attribute names of stored files, so a name never changes once it is written.
namespace quellmark::engine::IDs
{
   #define QUELLMARK_DECLARE_ID(name)  inline const juce::Identifier name (#name);

    QUELLMARK_DECLARE_ID (ARRANGERTRACK)
    QUELLMARK_DECLARE_ID (AUTOMATIONTRACK)
    QUELLMARK_DECLARE_ID (CHORDTRACK)
    QUELLMARK_DECLARE_ID (CLICKTRACK)
    QUELLMARK_DECLARE_ID (DEVICE)
    QUELLMARK_DECLARE_ID (FOLDERTRACK)
    QUELLMARK_DECLARE_ID (MARKERTRACK)
    QUELLMARK_DECLARE_ID (MASTERTRACK)
    QUELLMARK_DECLARE_ID (OUTPUTDEVICES)
    QUELLMARK_DECLARE_ID (TEMPOTRACK)
    QUELLMARK_DECLARE_ID (TRACK)
    QUELLMARK_DECLARE_ID (TRACKCOMP)
    QUELLMARK_DECLARE_ID (TRACKCOMPS)
    QUELLMARK_DECLARE_ID (compGroup)
    QUELLMARK_DECLARE_ID (currentAutoParamPluginID)
    QUELLMARK_DECLARE_ID (currentAutoParamTag)
    QUELLMARK_DECLARE_ID (end)
    QUELLMARK_DECLARE_ID (excludedColour)
    QUELLMARK_DECLARE_ID (expanded)
    QUELLMARK_DECLARE_ID (frozenIndividually)
    QUELLMARK_DECLARE_ID (ghostTracks)
    QUELLMARK_DECLARE_ID (hidden)
    QUELLMARK_DECLARE_ID (imageIdOrData)
    QUELLMARK_DECLARE_ID (includedColour)
    QUELLMARK_DECLARE_ID (maxInputs)
    QUELLMARK_DECLARE_ID (midiNoteMap)
    QUELLMARK_DECLARE_ID (midiVOffset)
    QUELLMARK_DECLARE_ID (midiVProp)
    QUELLMARK_DECLARE_ID (processMidiWhenMuted)
    QUELLMARK_DECLARE_ID (solo)
    QUELLMARK_DECLARE_ID (soloIsolate)
    QUELLMARK_DECLARE_ID (tags)
    QUELLMARK_DECLARE_ID (timecodeFormat)
    QUELLMARK_DECLARE_ID (track)

   #undef QUELLMARK_DECLARE_ID
}
