#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    /** The name of a note's pitch class for note numbers 0..127: "C", "C#/Db" ...
        (sharp and flat names joined where they differ); empty for other numbers. */
    juce::String getPitchClassName (int noteNumber);

    /** Makes the named attribute the element's first one, the others keeping their
        order; an element without it is left alone. */
    void moveAttributeToFront (juce::XmlElement&, juce::StringRef attributeName);
}
