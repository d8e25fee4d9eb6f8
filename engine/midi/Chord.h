#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    //==============================================================================
    /**
        A chord kind: one of the standard chords, a custom chord with its own steps
        and symbol, or no chord at all.

        A small copyable value; a default-constructed chord is a major triad.
    */
    class Chord
    {
    public:
        enum ChordType
        {
            customChord                     = -2,
            invalidChord                    = -1,
            majorTriad                      = 0,
            minorTriad                      = 1,
            diminishedTriad                 = 2,
            augmentedTriad                  = 3,
            majorSixthChord                 = 4,
            minorSixthChord                 = 5,
            dominantSeventhChord            = 6,
            majorSeventhChord               = 7,
            minorSeventhChord               = 8,
            augmentedSeventhChord           = 9,
            diminishedSeventhChord          = 10,
            halfDiminishedSeventhChord      = 11,
            minorMajorSeventhChord          = 12,
            suspendedSecond                 = 13,
            suspendedFourth                 = 14,
            powerChord                      = 15,
            majorNinthChord                 = 16,
            dominantNinthChord              = 17,
            minorMajorNinthChord            = 18,
            minorDominantNinthChord         = 19,
            augmentedMajorNinthChord        = 20,
            augmentedDominantNinthChord     = 21,
            halfDiminishedNinthChord        = 22,
            halfDiminishedMinorNinthChord   = 23,
            diminishedNinthChord            = 24,
            diminishedMinorNinthChord       = 25
        };

        /** A standard chord (or invalidChord); any value outside the table acts as invalid. */
        Chord (ChordType = majorTriad);

        /** A custom chord with its own semitone steps and name. */
        Chord (juce::Array<int> steps, juce::String symbol);

        static juce::Array<ChordType> getAllChordTypes();

        ChordType getType() const noexcept                  { return type; }
        bool isValid() const;

        juce::String getFullName() const;
        juce::String getShortName() const;
        juce::String getSymbol() const;

        /** Semitones above the root; empty for an invalid chord. */
        juce::Array<int> getSteps() const;

        /** The steps with an inversion: positive values move the lowest note up an
            octave that many times, negative ones the highest note down. */
        juce::Array<int> getSteps (int inversion) const;

        /** "type|symbol|step|step..." */
        juce::String toString() const;
        static Chord fromString (const juce::String&);

    private:
        ChordType type = majorTriad;
        juce::Array<int> steps;
        juce::String symbol;
    };

    //==============================================================================
    /** True when a chord name is a roman numeral of a scale degree: its first
        character is I, V, i or v. */
    bool isRomanNumeralChordName (const juce::String& chordName);

    /** The root of a chord name ("Eb" of "Ebm7"); a roman numeral is returned whole. */
    juce::String getChordRootName (const juce::String& chordName);

    /** The chord symbol of a chord name ("m7" of "Ebm7"); a roman numeral is returned whole. */
    juce::String getChordSymbolFromName (const juce::String& chordName);

    /** Whether the name, without its root letter and accidental, is exactly the symbol. */
    bool chordNameHasSymbol (const juce::String& chordName, const juce::String& symbol);

    /** Rewrites a name that uses one of the older long symbols ("Cmaj7") with the
        current symbol ("CM7"); other names come back unchanged. */
    juce::String convertOldChordName (const juce::String& chordName);
}
