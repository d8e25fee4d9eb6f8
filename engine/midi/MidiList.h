#pragma once

#include "engine/midi/MidiChannel.h"
#include "engine/midi/MidiControllerEvent.h"
#include "engine/midi/MidiNote.h"
#include "engine/midi/MidiSysexEvent.h"
#include "engine/utilities/Time.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace quellmark::engine
{
    class Edit;
    class MidiClip;

    /**
        The content of one take of a MIDI clip: notes, controller events and sysex
        events, positioned in beats from the list's beat 0.

        The state is a SEQUENCE tree; its NOTE, CONTROL and SYSEX children are the
        events. Every change goes through the tree (and so through the undo manager
        given), and the list keeps one object per child, with a copy sorted by beat
        that is rebuilt on the first read after a change.

        Changes happen on the message thread only. The sorted arrays may be read from
        any thread, but not while the model is being changed.
    */
    class MidiList
    {
    public:
        /** An empty list on a new SEQUENCE tree, without an undo manager. */
        MidiList();

        /** A list over an existing SEQUENCE tree; number properties stored as text
            are turned into numbers first. */
        MidiList (const juce::ValueTree& state, juce::UndoManager*);

        ~MidiList();

        /** A new SEQUENCE tree on channel 1, for building a clip's state. */
        static juce::ValueTree createMidiList();

        //==============================================================================
        MidiChannel getMidiChannel() const                  { return midiChannel.get(); }
        void setMidiChannel (MidiChannel c)                 { midiChannel = c; }

        bool isComp() const                                 { return isComposite.get(); }
        void setComp (bool shouldBeComp)                    { isComposite = shouldBeComp; }

        juce::String getImportedFileName() const            { return sourceFileName; }
        void setImportedFileName (const juce::String& n)    { sourceFileName = n; }
        juce::String getImportedMidiChannelName() const     { return importName; }
        void setImportedMidiChannelName (const juce::String& n) { importName = n; }

        //==============================================================================
        /** The events sorted by beat (events on the same beat in no defined order). */
        const juce::Array<MidiNote*>& getNotes() const;
        const juce::Array<MidiControllerEvent*>& getControllerEvents() const;
        const juce::Array<MidiSysexEvent*>& getSysexEvents() const;

        bool isEmpty() const;

        MidiNote* findNoteForState (const juce::ValueTree&) const;

        /** The lowest and highest note numbers; {0, 0} without notes. */
        juce::Range<int> getPitchRange() const;

        /** The first event's beat, or the longest edit's length in seconds (as beats)
            when the list is empty. */
        BeatPosition getFirstBeatPosition() const;

        /** The last beat of the events (the end of the note that starts last), or 0. */
        BeatPosition getLastBeatPosition() const;

        /** The last controller event of that type at or before the beat, or null. */
        MidiControllerEvent* findControllerAtOrBefore (BeatPosition, int controllerType) const;

        //==============================================================================
        MidiNote* addNote (int pitch, BeatPosition startBeat, BeatDuration lengthInBeats,
                           int velocity, int colourIndex, juce::UndoManager*);
        MidiNote* addNoteCopy (const MidiNote&, juce::UndoManager*);

        MidiControllerEvent* addControllerEvent (BeatPosition, int controllerType, int controllerValue, juce::UndoManager*);
        MidiControllerEvent* addControllerEvent (BeatPosition, int controllerType, int controllerValue, int metadata, juce::UndoManager*);
        MidiControllerEvent* addControllerEventCopy (const MidiControllerEvent&, juce::UndoManager*);

        MidiSysexEvent* addSysexEvent (const juce::MidiMessage&, BeatPosition, juce::UndoManager*);

        void removeNote (MidiNote&, juce::UndoManager*);
        void removeControllerEvent (MidiControllerEvent&, juce::UndoManager*);
        void removeSysexEvent (MidiSysexEvent&, juce::UndoManager*);

        //==============================================================================
        /** Removes every event. */
        void clear (juce::UndoManager*);

        /** Makes this list a copy of the other, without undo. */
        void copyFrom (const MidiList&);

        /** Appends copies of the other list's events. */
        void addFrom (const MidiList&, juce::UndoManager*);

        void moveAllBeatPositions (BeatDuration delta, juce::UndoManager*);

        /** Shortens the notes that cross the range's edges and removes the events
            outside it. */
        void trimToRange (BeatPosition firstBeat, BeatPosition lastBeat, juce::UndoManager*);

        /** Removes the controller events of the type with start <= beat < end. */
        void removeControllersInRange (int controllerType, BeatPosition start, BeatPosition end, juce::UndoManager*);

        /** Writes a ramp of controller values over the range, no denser than the value
            steps need and no denser than the interval. */
        void insertControllerRamp (int controllerType, int startValue, int endValue,
                                   BeatRange, BeatDuration interval, juce::UndoManager*);

        //==============================================================================
        /** The unit of a playback sequence's time stamps. */
        enum class TimeBase
        {
            clipSeconds = 0,    ///< seconds from the clip's start, on the edit's tempo map
            clipBeats = 1,      ///< beats from the clip's start
            listBeats = 2       ///< the list's own beats, without quantisation or clip offsets
        };

        /** The messages that the clip plays for the list: controllers chased from
            before the clip, controllers, notes (plain, or spread over the channels of
            an MPE zone with their expression) and sysex events. */
        static juce::MidiMessageSequence createPlaybackSequence (const MidiList&, const MidiClip&,
                                                                 TimeBase, bool generateMPE);

        //==============================================================================
        /** Reads a standard MIDI file into new lists: per track, one list for its sysex
            messages and one per MIDI channel that carries events (or, with
            importAsNoteExpression, one list of all tracks whose MPE notes become notes
            with expression). Lists without events are not returned.

            The tempo and time-signature changes come back as four parallel arrays (beat,
            beats per minute, numerator, denominator), and lengthInBeats as the time of
            the last event. On failure the result says why, the arrays are left as they
            were and the length is 0.
        */
        static juce::Result readTracksFromFile (const juce::File&,
                                                juce::OwnedArray<MidiList>& lists,
                                                juce::Array<double>& tempoChangeBeats,
                                                juce::Array<double>& bpms,
                                                juce::Array<int>& numerators,
                                                juce::Array<int>& denominators,
                                                double& lengthInBeats,
                                                bool importAsNoteExpression);

        /** Adds the sequence's events of this list's channel, and its sysex messages.
            With an edit the time stamps are seconds on the edit's timeline, taken
            relative to editTimeOfListStart; without one they are already the list's
            beats. The sequence must be sorted with its note-offs matched. */
        void importFromSequence (const juce::MidiMessageSequence&, Edit*,
                                 TimePosition editTimeOfListStart, juce::UndoManager*);

        /** Like importFromSequence, but reads every channel as MPE data: each note
            comes out with its pitch bend, pressure and timbre as note expression.
            Notes that are never released are dropped. */
        void importMpeSequence (const juce::MidiMessageSequence&, Edit*,
                                TimePosition editTimeOfListStart, juce::UndoManager*);

        /** True when the file reads and holds a tempo or time-signature event. */
        static bool fileHasTempoEvents (const juce::File&);

        /** True when the file reads and has notes on two or more channels and also
            controller, pitch-bend or channel-pressure messages on two or more. */
        static bool isLikelyMpeFile (const juce::File&);

        //==============================================================================
        /** Turns number properties stored as text (as read from XML) into numbers, in
            place and without undo, in the tree and all its children. */
        static void convertTextProperties (juce::ValueTree&);

        juce::ValueTree state;

        template <typename EventType>
        class EventList;

    private:
        juce::CachedValue<MidiChannel> midiChannel;
        juce::CachedValue<bool> isComposite;
        juce::String sourceFileName, importName;

        std::unique_ptr<EventList<MidiNote>> noteList;
        std::unique_ptr<EventList<MidiControllerEvent>> controllerList;
        std::unique_ptr<EventList<MidiSysexEvent>> sysexList;

        void initialise (juce::UndoManager*);
        void removeChild (const juce::ValueTree&, juce::UndoManager*);

        template <typename EventType>
        EventType* appendEvent (EventList<EventType>&, const juce::ValueTree&, juce::UndoManager*);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiList)
    };
}
