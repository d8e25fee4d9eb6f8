#pragma once

#include "engine/midi/Chord.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    //==============================================================================
    /**
        A scale kind with its step pattern and the chords that stand on each degree.

        A copyable value. A type outside the table keeps its value but has no steps
        and no chords.
    */
    class Scale
    {
    public:
        enum ScaleType
        {
            major = 0,
            minor,
            ionian,
            dorian,
            phrygian,
            lydian,
            mixolydian,
            aeolian,
            locrian,
            melodicMinor,
            harmonicMinor
        };

        /** The size of one step between neighbouring degrees. */
        enum StepSize
        {
            whole = 0,      ///< 2 semitones
            half,           ///< 1 semitone
            wholeHalf       ///< 3 semitones
        };

        explicit Scale (ScaleType = major);

        ScaleType getType() const noexcept                  { return type; }

        /** The semitone offsets of the degrees from the tonic, seven per octave. */
        juce::Array<int> getSteps (int octaves = 1) const;

        /** The seven steps, the last one leading back to the octave. */
        const juce::Array<StepSize>& getStepSizes() const noexcept      { return stepSizes; }

        /** The chords on each degree, degree 1 first; sixths are invalidChord where
            the degree has none. */
        const juce::Array<Chord>& getTriads() const noexcept            { return triads; }
        const juce::Array<Chord>& getSixths() const noexcept            { return sixths; }
        const juce::Array<Chord>& getSevenths() const noexcept          { return sevenths; }

        /** The numeral of a degree (0..6) styled by its triad: IV, ii, vii°, III+. */
        juce::String getDegreeName (int degree) const;

        static juce::Array<ScaleType> getAllScaleTypes();
        static juce::StringArray getTypeNames();
        static juce::String getNameForType (ScaleType);

        /** The first type with exactly this name; major when none has it. */
        static ScaleType getTypeFromName (const juce::String&);

        /** "i" .. "vii" */
        static juce::StringArray getRomanNumerals();

        /** The semitones of a step kind; 0 for an unknown one. */
        static int getSemitones (StepSize);

    private:
        ScaleType type;
        juce::Array<StepSize> stepSizes;
        juce::Array<Chord> triads, sixths, sevenths;
    };
}
