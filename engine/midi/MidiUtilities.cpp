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

    void moveAttributeToFront (juce::XmlElement& element, juce::StringRef attributeName)
    {
        if (! element.hasAttribute (attributeName) || element.getAttributeName (0) == attributeName)
            return;

        juce::StringArray names, values;

        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            names.add (element.getAttributeName (i));
            values.add (element.getAttributeValue (i));
        }

        const auto index = names.indexOf (attributeName);
        names.move (index, 0);
        values.move (index, 0);

        element.removeAllAttributes();

        for (int i = 0; i < names.size(); ++i)
            element.setAttribute (names[i], values[i]);
    }
}
