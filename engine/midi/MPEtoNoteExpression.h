#pragma once

#include "engine/utilities/Time.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class MidiList;
    class TempoSequence;

    /**
        Turns MPE data into notes with expression.

        A juce::MPEInstrument with one lower zone (master channel 1, member channels
        2..16, 48 semitones of per-note pitch bend, 2 on the master channel) tracks the
        notes; this listener collects each note's pitch-bend, pressure and timbre
        changes while it sounds and writes the note, with its expression as PITCHBEND,
        PRESSURE and TIMBRE children, into the list when the note is released. Notes
        that are never released produce nothing.

        One object serves one import, on the caller's thread.
    */
    class MPEtoNoteExpression  : public juce::MPEInstrument::Listener
    {
    public:
        /** With a tempo sequence, processMessage takes beats relative to the beat of
            startTime; the start beat is 0 without one. */
        MPEtoNoteExpression (MidiList& target, TempoSequence*, TimePosition startTime, juce::UndoManager*);
        ~MPEtoNoteExpression() override;

        /** Feeds a note-on, note-off, pitch-bend, channel-pressure or timbre (controller
            74) message to the instrument, at the given beat of the list. */
        void processMessage (const juce::MidiMessage&, BeatPosition beatInList);

        /** The beat at which the import starts on the tempo sequence (0 without one). */
        BeatPosition getStartBeat() const noexcept      { return startBeat; }

        /** Writes the pending note of this released note into the list, ending at endBeat. */
        void finishNote (const juce::MPENote& releasedNote, BeatPosition endBeat);

        /** Largest pitch bend kept, in semitones either way: beyond it the value would
            not fit the 14-bit pitch wheel that plays it back. */
        static constexpr double maximumBendSemitones = 48.0;

        //==============================================================================
        void noteAdded (juce::MPENote) override;
        void notePressureChanged (juce::MPENote) override;
        void notePitchbendChanged (juce::MPENote) override;
        void noteTimbreChanged (juce::MPENote) override;
        void noteKeyStateChanged (juce::MPENote) override {}
        void noteReleased (juce::MPENote) override;
        void zoneLayoutChanged() override {}

    private:
        struct ExpressionChange
        {
            BeatPosition beat;
            float value = 0.0f;
            int kind = 0;   // 0 pitch bend in semitones, 1 pressure 0..1, 2 timbre 0..1
        };

        struct PendingNote
        {
            juce::MPENote note;
            BeatPosition startBeat;
            juce::Array<ExpressionChange> changes;
        };

        MidiList& list;
        TempoSequence* tempoSequence = nullptr;
        BeatPosition startBeat;
        juce::UndoManager* undoManager = nullptr;
        juce::MPEInstrument instrument;
        juce::OwnedArray<PendingNote> pendingNotes;
        BeatPosition currentBeat;

        PendingNote* findPendingNote (const juce::MPENote&) const;
        void addChange (const juce::MPENote&, float value, int kind);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MPEtoNoteExpression)
    };
}
