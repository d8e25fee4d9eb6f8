#include "utilities/VersionNumber.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace quellmark_utilities
{

namespace
{
    int parseLeadingInteger (const juce::String& token)
    {
        auto parsed = std::strtol (token.toRawUTF8(), nullptr, 10);
        return (int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, parsed);
    }
}

int getVersionAsInt (const juce::String& version, int numParts)
{
    juce::StringArray tokens;
    tokens.addTokens (version, ",.", {});
    tokens.trim();
    tokens.removeEmptyStrings (true);

    // Unsigned arithmetic: oversized parts wrap instead of overflowing a signed int.
    uint32_t result = 0;

    for (int i = 0; i < numParts; ++i)
        result = result * 256u + (uint32_t) parseLeadingInteger (tokens[i]);

    return (int) result;
}

} // namespace quellmark_utilities
