#pragma once

#include "engine/utilities/Time.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class MidiClip;

    /**
        One system-exclusive event of a MIDI list: mirrors a SYSEX child of the list's
        SEQUENCE tree, which keeps the beat ("time") and the whole message, F0 to F7,
        as lower-case hexadecimal text ("data").
    */
    class MidiSysexEvent
    {
    public:
        explicit MidiSysexEvent (const juce::ValueTree&);

        /** A new, unattached SYSEX tree. */
        static juce::ValueTree createSysexEvent (const juce::MidiMessage&, BeatPosition);

        /** The message; its time stamp is the beat. */
        const juce::MidiMessage& getMessage() const noexcept    { return message; }
        BeatPosition getBeatPosition() const noexcept           { return BeatPosition::fromUnits (message.getTimeStamp()); }

        /** Writes the beat (at least 0) every time it is called. */
        void setBeatPosition (BeatPosition, juce::UndoManager*);

        /** The event's beat on the edit's beat axis as the clip plays it. */
        BeatPosition getQuantisedEditBeat (const MidiClip&) const;

        /** Refreshes the message from the tree; empty data keeps the previous bytes. */
        void readState();

        /** Follows a change of the stored beat without decoding the data again. */
        void updateBeatFromState();

        juce::ValueTree state;

    private:
        juce::MidiMessage message;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSysexEvent)
    };
}
