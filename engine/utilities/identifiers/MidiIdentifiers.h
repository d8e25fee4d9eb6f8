#pragma once

#include <juce_core/juce_core.h>

// MIDI events and sequences, pattern generation, chords and scales.
// Upper-case names are element types, the rest property names; they are also the
// tag and attribute names of stored files, so a name never changes once it is written.
namespace quellmark::engine::IDs
{
   #define QUELLMARK_DECLARE_ID(name)  inline const juce::Identifier name (#name);

    QUELLMARK_DECLARE_ID (BASSPATTERN)
    QUELLMARK_DECLARE_ID (CHORDPATTERN)
    QUELLMARK_DECLARE_ID (CONTROL)
    QUELLMARK_DECLARE_ID (NOTE)
    QUELLMARK_DECLARE_ID (PATTERNGENERATOR)
    QUELLMARK_DECLARE_ID (PITCHBEND)
    QUELLMARK_DECLARE_ID (PRESSURE)
    QUELLMARK_DECLARE_ID (PROGRESSION)
    QUELLMARK_DECLARE_ID (PROGRESSIONITEM)
    QUELLMARK_DECLARE_ID (SEQUENCE)
    QUELLMARK_DECLARE_ID (SYSEX)
    QUELLMARK_DECLARE_ID (TIMBRE)
    QUELLMARK_DECLARE_ID (allNotes)
    QUELLMARK_DECLARE_ID (arpPatternLength)
    QUELLMARK_DECLARE_ID (arpPlayroot)
    QUELLMARK_DECLARE_ID (arpSteps)
    QUELLMARK_DECLARE_ID (arpStle)
    QUELLMARK_DECLARE_ID (arpUpDown)
    QUELLMARK_DECLARE_ID (autoUpdate)
    QUELLMARK_DECLARE_ID (bend)
    QUELLMARK_DECLARE_ID (chordName)
    QUELLMARK_DECLARE_ID (data)
    QUELLMARK_DECLARE_ID (gate)
    QUELLMARK_DECLARE_ID (inversion)
    QUELLMARK_DECLARE_ID (lift)
    QUELLMARK_DECLARE_ID (m)
    QUELLMARK_DECLARE_ID (melodyNoteLength)
    QUELLMARK_DECLARE_ID (metadata)
    QUELLMARK_DECLARE_ID (mode)
    QUELLMARK_DECLARE_ID (octave)
    QUELLMARK_DECLARE_ID (octaveDown)
    QUELLMARK_DECLARE_ID (octaveUp)
    QUELLMARK_DECLARE_ID (pitch)
    QUELLMARK_DECLARE_ID (pitches)
    QUELLMARK_DECLARE_ID (pres)
    QUELLMARK_DECLARE_ID (scaleRoot)
    QUELLMARK_DECLARE_ID (scaleType)
    QUELLMARK_DECLARE_ID (spread)
    QUELLMARK_DECLARE_ID (timb)
    QUELLMARK_DECLARE_ID (val)

   #undef QUELLMARK_DECLARE_ID
}
