#include "engine/project/ProjectItemID.h"

namespace quellmark::engine
{
    ProjectItemID::ProjectItemID (int projectID, int itemID) noexcept
        : combinedID ((juce::int64) (((juce::uint64) (juce::uint32) projectID << 32) | (juce::uint32) itemID))
    {
    }

    ProjectItemID ProjectItemID::fromString (const juce::String& text)
    {
        juce::uint32 parts[2] = { 0, 0 };
        int current = 0;

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            auto c = t.getAndAdvance();

            if (c == '/' || c == '_')
            {
                if (current != 0)
                    return {};

                current = 1;
                continue;
            }

            auto digit = juce::CharacterFunctions::getHexDigitValue (c);

            if (digit < 0)
                return {};

            // Kept to 32 bits: digits beyond the eighth push the oldest ones out.
            parts[current] = (parts[current] << 4) | (juce::uint32) digit;
        }

        return ProjectItemID ((int) parts[0], (int) parts[1]);
    }

    juce::String ProjectItemID::toStringWithSeparator (juce::juce_wchar separator) const
    {
        return juce::String::toHexString ((juce::uint32) getProjectID())
                 + juce::String::charToString (separator)
                 + juce::String::toHexString ((juce::uint32) getItemID());
    }

    juce::String ProjectItemID::toString() const
    {
        return toStringWithSeparator ('/');
    }

    juce::String ProjectItemID::toStringSuitableForFilename() const
    {
        return toStringWithSeparator ('_');
    }
}
