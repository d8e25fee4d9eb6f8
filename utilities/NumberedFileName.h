#pragma once

#include <juce_core/juce_core.h>

namespace quellmark_utilities
{
    /** A free name beside an existing file, made by counting up the number at the end
        of its name: "Mix.wav" gives "Mix 1.wav", "Mix 7.wav" and "Mix7.wav" give
        "Mix 8.wav". A file that does not exist (or a folder) comes back unchanged. */
    juce::File getNextNumberedFileName (const juce::File&);
}
