#pragma once

#include "engine/selection/Clipboard.h"
#include "engine/utilities/Time.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace quellmark::engine
{
    class MidiClip;
    class MidiNote;
    class MidiControllerEvent;

    //==============================================================================
    /** MIDI notes and controller events copied from a MIDI editor's selection. The MIDI
        editor pastes them into the clip it shows; a paste into an edit as such does
        nothing. */
    class Clipboard::MIDIEvents  : public Clipboard::ContentType
    {
    public:
        /** Given the beat shift a paste would use, returns the shift to use. */
        using SnapFunction = std::function<BeatDuration (BeatDuration)>;

        /** Keeps deep copies of the states (NOTE and CONTROL trees). */
        MIDIEvents (const juce::Array<juce::ValueTree>& noteStates, const juce::Array<juce::ValueTree>& controllerStates);

        using ContentType::pasteIntoEdit;
        bool pasteIntoEdit (const PasteOptions&) const override     { return false; }

        /** Adds the notes after the latest end of the selected notes, or else at the
            cursor; the new notes, or none when that place is outside the clip. */
        juce::Array<MidiNote*> pasteNotesIntoClip (MidiClip&, const juce::Array<MidiNote*>& selectedNotes,
                                                   TimePosition cursor, const SnapFunction&) const;

        /** Adds the controller events after the selected notes, after the selected events
            of the same types, or else at the cursor, replacing the events of their types
            over the beats they cover. Events of a single type copied without notes take
            the type of the lane being shown (controllerType, or -1 for none). */
        juce::Array<MidiControllerEvent*> pasteControllersIntoClip (MidiClip&, const juce::Array<MidiNote*>& selectedNotes,
                                                                    const juce::Array<MidiControllerEvent*>& selectedEvents,
                                                                    TimePosition cursor, const SnapFunction&,
                                                                    int controllerType) const;

        juce::Array<juce::ValueTree> notes, controllers;
    };
}
