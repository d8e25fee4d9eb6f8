#include "engine/midi/Scale.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int numScaleTypes = 11;

        struct ScaleInfo
        {
            const char* name;
            int semitones[7];
            int rotation;   // into the major scale's degree chords; -1: a table of its own
        };

        const ScaleInfo scaleTable[numScaleTypes] =
        {
            { "Major",          { 2, 2, 1, 2, 2, 2, 1 }, 0 },
            { "Minor",          { 2, 1, 2, 2, 1, 2, 2 }, 5 },
            { "Ionian",         { 2, 2, 1, 2, 2, 2, 1 }, 0 },
            { "Dorian",         { 2, 1, 2, 2, 2, 1, 2 }, 1 },
            { "Phrygian",       { 1, 2, 2, 2, 1, 2, 2 }, 2 },
            { "Lydian",         { 2, 2, 2, 1, 2, 2, 1 }, 3 },
            { "Mixolydian",     { 2, 2, 1, 2, 2, 1, 2 }, 4 },
            { "Aeolian",        { 2, 1, 2, 2, 1, 2, 2 }, 5 },
            { "Locrian",        { 1, 2, 2, 1, 2, 2, 2 }, 6 },
            { "Melodic Minor",  { 2, 1, 2, 2, 2, 2, 1 }, -1 },
            { "Harmonic Minor", { 2, 1, 2, 2, 1, 3, 1 }, -1 }
        };

        using C = Chord;

        const Chord::ChordType majorTriads[7]   = { C::majorTriad, C::minorTriad, C::minorTriad, C::majorTriad, C::majorTriad, C::minorTriad, C::diminishedTriad };
        const Chord::ChordType majorSixths[7]   = { C::majorSixthChord, C::minorSixthChord, C::invalidChord, C::majorSixthChord, C::majorSixthChord, C::invalidChord, C::invalidChord };
        const Chord::ChordType majorSevenths[7] = { C::majorSeventhChord, C::minorSeventhChord, C::minorSeventhChord, C::majorSeventhChord,
                                                    C::dominantSeventhChord, C::minorSeventhChord, C::halfDiminishedSeventhChord };

        const Chord::ChordType melodicMinorTriads[7]   = { C::minorTriad, C::minorTriad, C::augmentedTriad, C::majorTriad, C::majorTriad, C::diminishedTriad, C::diminishedTriad };
        const Chord::ChordType melodicMinorSevenths[7] = { C::minorMajorSeventhChord, C::minorSeventhChord, C::augmentedSeventhChord, C::dominantSeventhChord,
                                                           C::dominantSeventhChord, C::halfDiminishedSeventhChord, C::halfDiminishedSeventhChord };

        const Chord::ChordType harmonicMinorTriads[7]   = { C::minorTriad, C::diminishedTriad, C::augmentedTriad, C::minorTriad, C::majorTriad, C::majorTriad, C::diminishedTriad };
        const Chord::ChordType harmonicMinorSevenths[7] = { C::minorMajorSeventhChord, C::halfDiminishedSeventhChord, C::augmentedSeventhChord, C::minorSeventhChord,
                                                            C::dominantSeventhChord, C::majorSeventhChord, C::diminishedSeventhChord };

        Scale::StepSize toStepSize (int semitones)
        {
            switch (semitones)
            {
                case 1:  return Scale::half;
                case 3:  return Scale::wholeHalf;
                default: return Scale::whole;
            }
        }
    }

    //==============================================================================
    Scale::Scale (ScaleType t)  : type (t)
    {
        if (! juce::isPositiveAndBelow ((int) t, numScaleTypes))
            return;

        auto& info = scaleTable[(int) t];

        for (auto s : info.semitones)
            stepSizes.add (toStepSize (s));

        for (int i = 0; i < 7; ++i)
        {
            if (info.rotation >= 0)
            {
                const int d = (info.rotation + i) % 7;
                triads.add (majorTriads[d]);
                sixths.add (majorSixths[d]);
                sevenths.add (majorSevenths[d]);
            }
            else
            {
                const bool melodic = t == melodicMinor;
                triads.add (melodic ? melodicMinorTriads[i] : harmonicMinorTriads[i]);
                sixths.add (Chord (Chord::invalidChord));
                sevenths.add (melodic ? melodicMinorSevenths[i] : harmonicMinorSevenths[i]);
            }
        }
    }

    int Scale::getSemitones (StepSize s)
    {
        switch (s)
        {
            case whole:     return 2;
            case half:      return 1;
            case wholeHalf: return 3;
            default:        return 0;
        }
    }

    juce::Array<int> Scale::getSteps (int octaves) const
    {
        juce::Array<int> oneOctave;
        oneOctave.add (0);

        for (int i = 0; i < juce::jmin (6, stepSizes.size()); ++i)
            oneOctave.add (oneOctave.getLast() + getSemitones (stepSizes[i]));

        juce::Array<int> result;

        for (int octave = 0; octave < octaves; ++octave)
            for (auto s : oneOctave)
                result.add (s + 12 * octave);

        return result;
    }

    juce::String Scale::getDegreeName (int degree) const
    {
        if (! juce::isPositiveAndBelow (degree, 7))
            return {};

        auto numeral = getRomanNumerals()[degree];

        switch (triads[degree].getType())
        {
            case Chord::majorTriad:         return numeral.toUpperCase();
            case Chord::diminishedTriad:    return numeral + juce::String::charToString ((juce::juce_wchar) 0xb0);
            case Chord::augmentedTriad:     return numeral.toUpperCase() + "+";
            case Chord::minorTriad:
            default:                        return numeral;
        }
    }

    juce::Array<Scale::ScaleType> Scale::getAllScaleTypes()
    {
        juce::Array<ScaleType> types;

        for (int i = 0; i < numScaleTypes; ++i)
            types.add ((ScaleType) i);

        return types;
    }

    juce::StringArray Scale::getTypeNames()
    {
        juce::StringArray names;

        for (auto& info : scaleTable)
            names.add (info.name);

        return names;
    }

    juce::String Scale::getNameForType (ScaleType t)
    {
        return juce::isPositiveAndBelow ((int) t, numScaleTypes) ? juce::String (scaleTable[(int) t].name) : juce::String();
    }

    Scale::ScaleType Scale::getTypeFromName (const juce::String& name)
    {
        for (int i = 0; i < numScaleTypes; ++i)
            if (name == scaleTable[i].name)
                return (ScaleType) i;

        return major;
    }

    juce::StringArray Scale::getRomanNumerals()
    {
        return { "i", "ii", "iii", "iv", "v", "vi", "vii" };
    }
}
