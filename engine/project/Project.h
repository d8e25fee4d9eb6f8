#pragma once

#include "engine/project/ProjectItem.h"
#include "engine/project/ProjectItemID.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Engine;

    //==============================================================================
    /**
        A project: a numbered collection of media items (audio and MIDI files, edits,
        videos). While it exists it is listed with the engine's project manager, so
        that items can be found by their ProjectItemID.
    */
    class Project  : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Project>;

        /** The project file may be empty for a project that is not stored. */
        Project (Engine&, int projectID, const juce::File& projectFile);
        ~Project() override;

        Engine& engine;

        int getProjectID() const noexcept                   { return projectID; }
        juce::File getProjectFile() const                   { return projectFile; }

        bool isReadOnly() const noexcept                    { return readOnly; }
        void setReadOnly (bool shouldBeReadOnly) noexcept   { readOnly = shouldBeReadOnly; }

        //==============================================================================
        /** Adds an item for the file, at the start or the end of the list; returns the
            existing item when the file is in the project already, null when the project
            is read-only. */
        ProjectItem::Ptr createNewItem (const juce::File&, const juce::String& type, const juce::String& name,
                                        const juce::String& description, int category, bool insertAtStart);

        ProjectItem::Ptr getProjectItemForFile (const juce::File&) const;
        ProjectItem::Ptr getProjectItemForID (ProjectItemID) const;

        int getNumProjectItems() const                      { return items.size(); }
        ProjectItem::Ptr getProjectItemAt (int index) const { return items[index]; }
        juce::Array<ProjectItemID> getAllItemIDs() const;

        /** Takes the item out of the project, first deleting its media file when asked
            to; false (and the item stays) when that file can't be deleted or there is no
            such item. */
        bool removeProjectItem (ProjectItemID, bool deleteMediaFile);

        /** The project's sub-folder for a media category ("Frozen", "Movies"), made
            when missing; the project's own folder for other categories. */
        juce::File getDirectoryForMedia (int category) const;

    private:
        const int projectID;
        const juce::File projectFile;
        bool readOnly = false;
        int nextItemID = 1;
        juce::ReferenceCountedArray<ProjectItem> items;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Project)
    };
}
