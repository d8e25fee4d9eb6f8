#pragma once

#include "engine/utilities/Time.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class GrooveTemplate;
    class MidiClip;

    /**
        One note of a MIDI list: mirrors a NOTE child of the list's SEQUENCE tree.

        The tree is the truth; every change is a property write through the undo
        manager given, and the owning list re-reads the cached fields whenever the
        tree changes (also on undo and redo). Beats count from the list's beat 0.
    */
    class MidiNote
    {
    public:
        explicit MidiNote (const juce::ValueTree&);

        /** A new, unattached NOTE tree; values are stored as given (a length of 0 or
            less is stored as 0). */
        static juce::ValueTree createNote (int pitch, BeatPosition startBeat, BeatDuration lengthInBeats,
                                           int velocity, int colourIndex);

        /** The shortest length a note is given by setStartAndLength. */
        static constexpr double minimumLengthBeats = 1.0 / 960.0;

        //==============================================================================
        int getNoteNumber() const noexcept              { return noteNumber; }
        BeatPosition getStartBeat() const noexcept      { return startBeat; }
        BeatDuration getLengthBeats() const noexcept    { return lengthInBeats; }
        BeatPosition getEndBeat() const noexcept        { return startBeat + lengthInBeats; }
        BeatRange getRangeBeats() const noexcept        { return { startBeat, getEndBeat() }; }
        int getVelocity() const noexcept                { return velocity; }
        int getColour() const noexcept                  { return colour; }
        bool isMute() const noexcept                    { return mute; }

        /** These are read from the tree on each call. */
        int getReleaseVelocity() const;
        double getBendSemitones() const;
        double getPressure() const;
        double getTimbre() const;

        //==============================================================================
        /** Each setter writes only a change; a null undo manager writes without undo. */
        void setNoteNumber (int newNoteNumber, juce::UndoManager*);
        void setVelocity (int newVelocity, juce::UndoManager*);
        void setColour (int newColourIndex, juce::UndoManager*);
        void setMute (bool shouldMute, juce::UndoManager*);

        /** Starts below 0 become 0; lengths of 0 or less become minimumLengthBeats. */
        void setStartAndLength (BeatPosition newStart, BeatDuration newLength, juce::UndoManager*);

        //==============================================================================
        /** Positions as the clip plays them, with the clip's quantisation applied to
            the start (the length is never quantised). */
        BeatPosition getQuantisedStartInClip (const MidiClip&) const;
        BeatPosition getQuantisedEndInClip (const MidiClip&) const;
        TimePosition getPlaybackStartTime (const MidiClip&) const;
        TimePosition getPlaybackEndTime (const MidiClip&) const;
        TimeRange getLoopedEditTimeRange (const MidiClip&) const;

        /** Beats from the clip's start at which an edge (0 start, 1 end) plays; an end
            edge never reaches past the clip's end. A groove template, when given, moves
            the edge with the clip's groove strength. */
        double getPlaybackBeat (int edge, const MidiClip&, const GrooveTemplate* = nullptr) const;

        //==============================================================================
        /** Refreshes the cached fields from the tree (values out of range are clamped). */
        void readState();

        juce::ValueTree state;

    private:
        BeatPosition startBeat;
        BeatDuration lengthInBeats;
        juce::uint8 noteNumber = 0, velocity = 0, colour = 0;
        bool mute = false;

        BeatPosition getQuantisedEditBeatOfStart (const MidiClip&, BeatDuration shift) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiNote)
    };
}
