#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    /** Names one item of one project across the whole system: the project id in
        the high 32 bits and the item's id within its project in the low 32 bits.
        The whole value 0 is the null id.
    */
    class ProjectItemID
    {
    public:
        ProjectItemID() noexcept = default;
        explicit ProjectItemID (juce::int64 rawID) noexcept : combinedID (rawID) {}
        ProjectItemID (int projectID, int itemID) noexcept;

        /** Parses either text form ("1a2b/3c" or "1a2b_3c"); the null id when the text is not an id. */
        static ProjectItemID fromString (const juce::String&);

        /** Project and item part in lower-case hexadecimal, joined by "/". */
        juce::String toString() const;

        /** The same with "_" in place of "/", for use inside file names. */
        juce::String toStringSuitableForFilename() const;

        int getProjectID() const noexcept       { return (int) (combinedID >> 32); }
        int getItemID() const noexcept          { return (int) (combinedID & 0xffffffff); }
        juce::int64 getRawID() const noexcept   { return combinedID; }

        bool isValid() const noexcept           { return combinedID != 0; }
        bool isInvalid() const noexcept         { return combinedID == 0; }

        bool operator== (const ProjectItemID& other) const noexcept  { return combinedID == other.combinedID; }
        bool operator!= (const ProjectItemID& other) const noexcept  { return combinedID != other.combinedID; }
        bool operator< (const ProjectItemID& other) const noexcept   { return combinedID < other.combinedID; }

    private:
        juce::String toStringWithSeparator (juce::juce_wchar separator) const;

        juce::int64 combinedID = 0;
    };
}
