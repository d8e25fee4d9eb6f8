#pragma once

#include <juce_core/juce_core.h>

namespace quellmark_utilities
{

/** Packs the first numParts parts of a version string such as "1.2.3" or "2,1,0,0"
    into one integer, the first part most significant (one byte per part), so that
    two versions compare as their packed values with the same numParts.

    Points and commas both separate parts; spaces around a part are ignored; a
    missing or non-numeric part counts as 0. Parts are meant to be below 256 and
    at most four parts are significant: larger values wrap around.
*/
int getVersionAsInt (const juce::String& version, int numParts);

} // namespace quellmark_utilities
