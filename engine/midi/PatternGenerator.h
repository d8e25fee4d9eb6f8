#pragma once

#include "engine/midi/Chord.h"
#include "engine/midi/Scale.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/ValueTreeObjectList.h"
#include "engine/utilities/Time.h"
#include "engine/utilities/ValueTreeAllEventListener.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace quellmark::engine
{
    class Clip;
    class ChordClip;
    class MidiClip;
    class MidiList;
    class MidiNote;

    //==============================================================================
    /**
        What a MIDI clip or a chord clip generates: a mode, where the key and scale come
        from, the generation settings, a chord progression and the rhythm patterns of
        the chord and bass modes, all kept in the clip's PATTERNGENERATOR tree.

        A chord clip uses only the progression, key and scale; a MIDI clip either
        follows its own progression or the chord clips on the chord track, and writes
        arpeggios, chords, bass lines or a melody grid into its sequence.

        Every change goes through the edit's undo manager. Message thread only. The clip
        owns the generator and outlives it.
    */
    class PatternGenerator  : public ValueTreeAllEventListener
    {
    public:
        enum Mode
        {
            off = 0,
            arpeggio,
            chords,
            bass,
            melody
        };

        /** How a note relates to the chord and scale in force where it starts. */
        enum NoteType
        {
            chordAndScaleNote = 0,
            chordNote,
            scaleNote,
            otherNote
        };

        static constexpr int maxNumChords = 64;

        PatternGenerator (Clip&, juce::ValueTree);
        ~PatternGenerator() override;

        //==============================================================================
        /** One chord of the progression, over its PROGRESSIONITEM tree. */
        struct ProgressionItem
        {
            /** Items of the generator's list write through the edit's undo manager;
                temporary items made for generation write without one. */
            ProgressionItem (PatternGenerator&, const juce::ValueTree&, bool useUndoManager);

            Chord getChord (const Scale&) const;

            /** The root as a note offset: the key plus the degree's offset for a roman
                numeral, the letter's pitch class for a note name. */
            int getRootNote (int key, const Scale&) const;

            bool isRomanNumeral() const;

            void setChordName (juce::String);
            void setChordAndPitches (const juce::String& name, const juce::String& pitchList);
            void setRootNote (int note);
            void setChord (int note, Chord::ChordType);

            juce::String getDisplayName() const;

            /** The chord with its real root, named with the edit's accidentals. */
            juce::String getChordName() const;

            PatternGenerator& generator;
            juce::ValueTree state;
            juce::CachedValue<juce::String> chordName, pitches;
            juce::CachedValue<double> lengthInBeats;
            juce::CachedValue<int> octave, inversion;

        private:
            int getRomanDegree() const;

            JUCE_DECLARE_NON_COPYABLE (ProgressionItem)
        };

        //==============================================================================
        /** The scale and key (tonic pitch class) in force at a beat of the clip's content. */
        Scale getScaleAtBeat (BeatPosition) const;
        int getKeyAtBeat (BeatPosition) const;

        /** The chord clip on the chord track whose time range holds the time, or null. */
        ChordClip* getChordClipAt (TimePosition) const;

        juce::StringArray getTriadNames() const;
        juce::StringArray getSeventhNames() const;

        /** Shows a roman numeral in the style of its degree's triad (V7, vii°); other
            names come back unchanged. */
        juce::String formatRomanNumeral (const juce::String& chordName) const;

        juce::StringArray getChordProgression (bool raw) const;
        juce::Array<ProgressionItem*> getProgression() const;

        //==============================================================================
        void setChordProgression (const juce::StringArray& chordNames);
        void addChordToProgression (const juce::String& chordName, const juce::String& pitchList = {});
        void duplicateProgressionItem (int index);
        void removeProgressionItem (int index);
        void removeProgressionItems (int start, int count);
        void moveProgressionItem (int fromIndex, int toIndex);
        void clearProgression();
        void copyProgressionFrom (const juce::ValueTree& progression);
        void clampProgressionLengths();

        /** Replaces the CHORDPATTERN (or BASSPATTERN) child with the given tree itself. */
        void setChordPatternState (const juce::ValueTree&);
        void setBassPatternState (const juce::ValueTree&);

        /** Every order of the note positions 0 .. arpSteps - 1 ("0123", "0132" ...), with
            the way back down appended when arpUpDown is on. */
        juce::StringArray getArpStyles() const;

        /** The most note positions an arpeggio style orders. */
        static constexpr int maxArpSteps = 9;

        /** arpSteps limited to 1 .. maxArpSteps; the stored value is left as it is. */
        int getNumArpSteps() const;

        //==============================================================================
        void setAutoUpdate (bool);

        /** True for a MIDI clip with autoUpdate on whose notes are still those of the
            last generation. */
        bool canAutoUpdate() const;
        void storePatternHash();

        //==============================================================================
        /** Silences the track, then rebuilds the clip's notes for the current mode. */
        void generatePattern();
        void clearPattern();

        void generateArpPattern();
        void generateChordPattern();
        void generateBassPattern();
        void generateMelodyPattern();

        /** The progression laid out from the clip's start: the generator's own items, or
            the chord clips of the chord track end to end with rests between them. Fills
            the array with temporary items and returns how far into the first item the
            clip starts. */
        double getProgressionItems (juce::OwnedArray<ProgressionItem>&, bool keepAll) const;

        /** Writes one note, clipped to the clip; null when nothing is left to write. */
        MidiNote* addPatternNote (MidiList&, int noteNumber, double startBeat, double lengthInBeats,
                                  int velocity, int colourIndex, juce::UndoManager*) const;

        NoteType getNoteType (const MidiNote&) const;

        /** Sounds the chord of one item of the progression as preview notes on the clip's
            audio track, replacing the notes previewed before; an index without an item,
            or a clip on no audio track, plays nothing. */
        void playProgressionItem (int index);

        /** Regenerates asynchronously, as a move of the clip would: only while the mode
            is not off and the notes are still those of the last generation. */
        void triggerAutoUpdate();

        //==============================================================================
        Clip& clip;
        juce::ValueTree state;

        juce::CachedValue<int> mode, scaleType, scaleRoot, octave, arpSteps;
        juce::CachedValue<float> velocity, gate, arpPatternLength;
        juce::CachedValue<bool> autoUpdate, arpUpDown, arpPlayroot, allNotes, octaveUp, octaveDown, spread;
        juce::CachedValue<juce::String> arpStyle;
        juce::CachedValue<BeatDuration> melodyNoteLength;
        juce::CachedValue<juce::int64> hash;

        /** The hash of a list's notes that tells whether they were edited since they
            were generated; the older form is only read when an edit loads. */
        static juce::int64 getNoteHash (const MidiList&, bool olderForm = false);

        /** Called once the edit has loaded. */
        void editFinishedLoading();

    private:
        class ProgressionList;
        class AutoUpdateManager;

        std::unique_ptr<ProgressionList> progressionList;
        std::unique_ptr<Edit::LoadFinishedCallback<PatternGenerator>> loadFinishedCallback;
        std::unique_ptr<AutoUpdateManager> autoUpdateManager;

        juce::UndoManager* getUndoManager() const;
        MidiClip* getMidiClip() const;
        bool isChordClip() const;
        juce::ValueTree getOrCreateProgressionState();
        void appendProgressionItem (const juce::String& chordName, const juce::String& pitchList);
        void updateAutoUpdateManager (int newMode);
        void keepArpStyleConsistent();
        juce::String getFirstArpStyle() const;

        struct Walk;

        /** Clears the clip and lays out the progression; false when there is nothing
            to write into or nothing to follow. */
        bool startWalk (Walk&);

        void valueTreeChanged() override {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternGenerator)
    };
}
