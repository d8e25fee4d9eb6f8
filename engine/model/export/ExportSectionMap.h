#pragma once

#include "engine/project/ProjectItemID.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Engine;

    //==============================================================================
    /**
        The parts of each project item's media that an exported edit uses, so that the
        export can copy just those parts. Ranges added for an item that overlap or touch
        one of its sections merge with it.
    */
    class ExportSectionMap
    {
    public:
        explicit ExportSectionMap (Engine&);

        /** Records that the item's media is used from start to end (seconds). */
        void addSection (ProjectItemID, double start, double end);

        /** The name of the copy of the section of the item that holds the time: the
            item's file name, with "_" and the section's number before the extension for
            any section but the first. Writes the section's start and length; empty when
            no section of a known item holds the time. */
        juce::String getSectionFileName (ProjectItemID, double time, double& sectionStart, double& sectionLength) const;

        int getNumSections (ProjectItemID) const;

    private:
        struct ItemSections
        {
            ProjectItemID itemID;
            juce::Array<double> starts, ends;
        };

        Engine& engine;
        juce::Array<ItemSections> items;

        const ItemSections* findItem (ProjectItemID) const;

        JUCE_DECLARE_NON_COPYABLE (ExportSectionMap)
    };
}
