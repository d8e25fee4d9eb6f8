#include "engine/timestretch/TimeStretcher.h"

namespace quellmark::engine
{
    TimeStretcher::ElastiqueProOptions::ElastiqueProOptions (const juce::String& storedText)
    {
        if (! storedText.startsWith ("1/"))
            return;

        auto parts = juce::StringArray::fromTokens (storedText, "/", {});

        if (parts.size() != 5)
            return;

        stereoModeMidSide = parts[1].getIntValue() != 0;
        syncTimeStretchAndPitchShift = parts[2].getIntValue() != 0;
        preserveFormants = parts[3].getIntValue() != 0;
        peakPitchOrder = parts[4].getIntValue();
    }

    juce::String TimeStretcher::ElastiqueProOptions::toString() const
    {
        return "1/" + juce::String (stereoModeMidSide ? 1 : 0)
                 + "/" + juce::String (syncTimeStretchAndPitchShift ? 1 : 0)
                 + "/" + juce::String (preserveFormants ? 1 : 0)
                 + "/" + juce::String (peakPitchOrder);
    }
}
