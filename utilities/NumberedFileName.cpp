#include "utilities/NumberedFileName.h"

namespace quellmark_utilities
{
    juce::File getNextNumberedFileName (const juce::File& file)
    {
        const auto path = file.getFullPathName();

        if (path.isEmpty() || ! file.existsAsFile())
            return file;

        const auto separator = path.lastIndexOfChar (juce::File::getSeparatorChar());
        const auto lastDot = path.lastIndexOfChar ('.');

        // A dot right after the separator (a name like ".take") does not end the name...
        auto name = lastDot > separator + 1 ? path.substring (separator + 1, lastDot)
                                            : path.substring (separator + 1);

        // ...but any dot after the separator starts the extension kept on the new name.
        const auto extension = lastDot > separator ? path.substring (lastDot) : juce::String();

        name = juce::File::createLegalFileName (name);

        auto base = name;
        int number = 0;
        int numTrailingDigits = 0;

        while (numTrailingDigits < name.length()
                && juce::CharacterFunctions::isDigit (name[name.length() - 1 - numTrailingDigits]))
            ++numTrailingDigits;

        if (numTrailingDigits > 0)
        {
            number = name.getTrailingIntValue();
            base = name.dropLastCharacters (numTrailingDigits).trimEnd();
        }

        const auto folder = file.getParentDirectory();

        for (;;)
        {
            ++number;
            auto candidate = folder.getChildFile (base + " " + juce::String (number) + extension);

            if (candidate.getFullPathName().isEmpty() || ! candidate.exists())
                return candidate;
        }
    }
}
