#pragma once

#include "engine/project/Project.h"
#include "engine/project/ProjectItem.h"
#include "engine/project/ProjectItemID.h"

#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class Engine;

    /** The engine's list of the user's projects: a small folder tree with two top
        folders, the active area and the library, stored as XML in the settings.
    */
    class ProjectManager
    {
    public:
        /** Starts with an empty tree; the engine loads the list during its initialisation. */
        explicit ProjectManager (Engine&);
        ~ProjectManager();

        /** Rebuilds the folder tree from the stored list ("projectList", or the older
            "projects" when there is none). */
        void loadList();

        /** Stores the folder tree under "projectList". */
        void saveList();

        /** The folder tree: "ROOT" holding "ACTIVE" and "LIBRARY". */
        juce::ValueTree getFolders() const;

        /** The open project with this id, or null. */
        Project::Ptr findProjectWithId (int projectID) const;

        /** The item of an open project, or null. */
        ProjectItem::Ptr getProjectItem (ProjectItemID) const;

        Engine& engine;

    private:
        friend class Project;
        void addOpenProject (Project&);
        void removeOpenProject (Project&);

        void assignMissingUids (juce::ValueTree);

        juce::ValueTree folders;
        juce::CriticalSection lock;

        // Projects add themselves here while they are loaded.
        juce::CriticalSection openProjectsLock;
        juce::Array<Project*> openProjects;

        JUCE_DECLARE_NON_COPYABLE (ProjectManager)
    };
}
