#include "engine/midi/MidiUtilities.h"

namespace quellmark::engine
{
    juce::String getPitchClassName (int noteNumber)
    {
        if (noteNumber < 0 || noteNumber > 127)
            return {};

        static const char* const sharpNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        static const char* const flatNames[]  = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

        const auto pitchClass = noteNumber % 12;
        const juce::String sharp (sharpNames[pitchClass]), flat (flatNames[pitchClass]);

        return sharp == flat ? sharp : sharp + "/" + flat;
    }
}
