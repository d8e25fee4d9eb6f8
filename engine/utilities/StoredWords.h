#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    /** Enumerations stored as words: the word of a value, with the first word for
        values outside the table. */
    template <size_t numWords>
    juce::String getStoredWord (const char* const (&words)[numWords], int value)
    {
        return words[juce::isPositiveAndBelow (value, (int) numWords) ? value : 0];
    }

    /** The value of a stored word, compared exactly (case matters); 0 for any other text. */
    template <size_t numWords>
    int getValueOfStoredWord (const char* const (&words)[numWords], const juce::String& word)
    {
        for (int i = 0; i < (int) numWords; ++i)
            if (word == words[i])
                return i;

        return 0;
    }
}
