#pragma once

#include <juce_core/juce_core.h>

// The transport: play, record and loop state, MIDI machine control and timecode offsets.
// Upper-case names are element types, the rest property names; they are also the
// tag and attribute names of stored files, so a name never changes once it is written.
namespace quellmark::engine::IDs
{
   #define QUELLMARK_DECLARE_ID(name)  inline const juce::Identifier name (#name);

    QUELLMARK_DECLARE_ID (TRANSPORT)
    QUELLMARK_DECLARE_ID (allowRecordingIfNoInputsArmed)
    QUELLMARK_DECLARE_ID (canSendMMCStop)
    QUELLMARK_DECLARE_ID (clearDevices)
    QUELLMARK_DECLARE_ID (discardRecordings)
    QUELLMARK_DECLARE_ID (invertReturnToStartPosSelection)
    QUELLMARK_DECLARE_ID (justSendMMCIfEnabled)
    QUELLMARK_DECLARE_ID (loopPoint1)
    QUELLMARK_DECLARE_ID (loopPoint2)
    QUELLMARK_DECLARE_ID (looping)
    QUELLMARK_DECLARE_ID (midiTimecodeOffset)
    QUELLMARK_DECLARE_ID (playing)
    QUELLMARK_DECLARE_ID (position)
    QUELLMARK_DECLARE_ID (recording)
    QUELLMARK_DECLARE_ID (snapToTimecode)

   #undef QUELLMARK_DECLARE_ID
}
