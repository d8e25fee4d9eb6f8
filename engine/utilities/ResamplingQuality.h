#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    /** How audio clips are resampled, from the cheapest to the best. */
    enum class ResamplingQuality
    {
        lagrange    = 0,
        sincFast    = 1,
        sincMedium  = 2,
        sincBest    = 3
    };

    /** The stored word ("lagrange", "sincFast", "sincMedium", "sincBest"); any
        other value is stored as "lagrange". */
    juce::String getResamplingQualityWord (ResamplingQuality);

    /** The quality of a stored word, compared exactly; anything else is lagrange. */
    ResamplingQuality getResamplingQualityFromWord (const juce::String&);
}
