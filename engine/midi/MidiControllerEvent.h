#pragma once

#include "engine/utilities/Time.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class MidiClip;

    /**
        One controller event of a MIDI list: mirrors a CONTROL child of the list's
        SEQUENCE tree. Values of 7-bit controllers are stored multiplied by 128; the
        pitch wheel keeps its 14-bit value.
    */
    class MidiControllerEvent
    {
    public:
        explicit MidiControllerEvent (const juce::ValueTree&);

        /** Types beside the controller numbers 0..127. */
        enum
        {
            programChangeType   = 4097,
            unusedType          = 4098,
            noteVelocities      = 4099,
            aftertouchType      = 4100,
            pitchWheelType      = 4101,
            sysexType           = 4102,
            channelPressureType = 4103
        };

        /** A new, unattached CONTROL tree. */
        static juce::ValueTree createControllerEvent (BeatPosition, int controllerType, int controllerValue);
        static juce::ValueTree createControllerEvent (BeatPosition, int controllerType, int controllerValue, int metadata);

        //==============================================================================
        BeatPosition getBeatPosition() const noexcept   { return beatNumber; }
        int getType() const noexcept                    { return type; }
        int getControllerValue() const noexcept         { return value; }
        int getMetadata() const noexcept                { return metadata; }

        /** Each setter writes only a change; a null undo manager writes without undo.
            Beats below 0 become 0; returns the beat now held. */
        BeatPosition setBeatPosition (BeatPosition, juce::UndoManager*);
        void setType (int newType, juce::UndoManager*);
        void setControllerValue (int newValue, juce::UndoManager*);

        /** The event's beat on the edit's beat axis as the clip plays it. */
        BeatPosition getQuantisedEditBeat (const MidiClip&) const;

        //==============================================================================
        /** The display name of a controller type (translated). */
        static juce::String getTypeName (int type);

        /** The display text of the event's value. */
        juce::String describeValue (const MidiClip*) const;

        void readState();

        juce::ValueTree state;

    private:
        BeatPosition beatNumber;
        int type = 0, value = 0, metadata = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControllerEvent)
    };
}
