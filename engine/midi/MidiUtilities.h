#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    /** The name of a note's pitch class for note numbers 0..127: "C", "C#/Db" ...
        (sharp and flat names joined where they differ); empty for other numbers. */
    juce::String getPitchClassName (int noteNumber);
}
