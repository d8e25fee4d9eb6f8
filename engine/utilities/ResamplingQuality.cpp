#include "engine/utilities/ResamplingQuality.h"

#include "engine/utilities/StoredWords.h"

namespace quellmark::engine
{
    static const char* const resamplingQualityWords[] = { "lagrange", "sincFast", "sincMedium", "sincBest" };

    juce::String getResamplingQualityWord (ResamplingQuality quality)
    {
        return getStoredWord (resamplingQualityWords, (int) quality);
    }

    ResamplingQuality getResamplingQualityFromWord (const juce::String& word)
    {
        return (ResamplingQuality) getValueOfStoredWord (resamplingQualityWords, word);
    }
}
