#include "engine/project/ProjectManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/ProjectIdentifiers.h"
#include "engine/utilities/PropertyStorage.h"

namespace quellmark::engine
{
    namespace
    {
        // Moves every child of the old list's folder with this name, keeping their
        // order, to the front of the new folder.
        void moveOldFolderContents (juce::ValueTree oldTree, const juce::String& oldFolderName, juce::ValueTree newFolder)
        {
            auto oldFolder = oldTree.getChildWithProperty (IDs::name, oldFolderName);

            for (int i = oldFolder.getNumChildren(); --i >= 0;)
            {
                auto child = oldFolder.getChild (i);
                oldFolder.removeChild (i, nullptr);
                newFolder.addChild (child, 0, nullptr);
            }
        }
    }

    ProjectManager::ProjectManager (Engine& e)
        : engine (e)
    {
    }

    ProjectManager::~ProjectManager()
    {
        const juce::ScopedLock sl (lock);
        folders = {};
    }

    juce::ValueTree ProjectManager::getFolders() const
    {
        return folders;
    }

    void ProjectManager::loadList()
    {
        const juce::ScopedLock sl (lock);
        auto& storage = engine.getPropertyStorage();

        folders = {};
        auto xml = storage.getXmlSetting (SettingID::projectList);
        const bool hadList = xml != nullptr;

        if (hadList)
            folders = juce::ValueTree::fromXml (*xml);

        if (! folders.hasType (IDs::ROOT))
            folders = juce::ValueTree (IDs::ROOT);

        if (! folders.getChildWithName (IDs::LIBRARY).isValid())
            folders.appendChild (juce::ValueTree (IDs::LIBRARY), nullptr);

        if (! folders.getChildWithName (IDs::ACTIVE).isValid())
            folders.addChild (juce::ValueTree (IDs::ACTIVE), 0, nullptr);

        if (! hadList)
        {
            if (auto oldXml = storage.getXmlSetting (SettingID::projects))
            {
                auto oldTree = juce::ValueTree::fromXml (*oldXml);
                moveOldFolderContents (oldTree, "Library Projects", folders.getChildWithName (IDs::LIBRARY));
                moveOldFolderContents (oldTree, "Active Projects", folders.getChildWithName (IDs::ACTIVE));
            }
        }

        assignMissingUids (folders);
    }

    void ProjectManager::saveList()
    {
        const juce::ScopedLock sl (lock);

        if (! folders.isValid())
            return;

        auto copy = folders.createCopy();

        std::function<void (juce::ValueTree)> removeRuntimeProperties = [&] (juce::ValueTree node)
        {
            node.removeProperty (IDs::project, nullptr);

            for (auto child : node)
                removeRuntimeProperties (child);
        };

        removeRuntimeProperties (copy);

        if (auto xml = copy.createXml())
            engine.getPropertyStorage().setXmlSetting (SettingID::projectList, *xml);
    }

    void ProjectManager::assignMissingUids (juce::ValueTree node)
    {
        if (node[IDs::uid].toString().isEmpty())
            node.setProperty (IDs::uid, juce::String::toHexString ((juce::uint32) juce::Random().nextInt()), nullptr);

        for (auto child : node)
            assignMissingUids (child);
    }

    //==============================================================================
    void ProjectManager::addOpenProject (Project& p)
    {
        const juce::ScopedLock sl (openProjectsLock);
        openProjects.addIfNotAlreadyThere (&p);
    }

    void ProjectManager::removeOpenProject (Project& p)
    {
        const juce::ScopedLock sl (openProjectsLock);
        openProjects.removeFirstMatchingValue (&p);
    }

    Project::Ptr ProjectManager::findProjectWithId (int projectID) const
    {
        const juce::ScopedLock sl (openProjectsLock);

        for (auto p : openProjects)
            if (p->getProjectID() == projectID)
                return p;

        return {};
    }

    ProjectItem::Ptr ProjectManager::getProjectItem (ProjectItemID id) const
    {
        if (id.isInvalid())
            return {};

        if (auto p = findProjectWithId (id.getProjectID()))
            return p->getProjectItemForID (id);

        return {};
    }
}
