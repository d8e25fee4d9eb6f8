#include "engine/project/Project.h"
#include "engine/project/ProjectManager.h"
#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    Project::Project (Engine& e, int id, const juce::File& file)
        : engine (e), projectID (id), projectFile (file)
    {
        engine.getProjectManager().addOpenProject (*this);
    }

    Project::~Project()
    {
        engine.getProjectManager().removeOpenProject (*this);
    }

    ProjectItem::Ptr Project::createNewItem (const juce::File& file, const juce::String& type, const juce::String& name,
                                             const juce::String& description, int category, bool insertAtStart)
    {
        if (auto existing = getProjectItemForFile (file))
            return existing;

        if (readOnly)
            return {};

        ProjectItem::Ptr item (new ProjectItem (engine, ProjectItemID (projectID, nextItemID++),
                                                type, name, description, category, file));
        item->verifyLength();
        items.insert (insertAtStart ? 0 : -1, item);
        return item;
    }

    ProjectItem::Ptr Project::getProjectItemForFile (const juce::File& file) const
    {
        for (auto item : items)
            if (item->getSourceFile() == file)
                return item;

        return {};
    }

    ProjectItem::Ptr Project::getProjectItemForID (ProjectItemID id) const
    {
        for (auto item : items)
            if (item->getID() == id)
                return item;

        return {};
    }

    juce::Array<ProjectItemID> Project::getAllItemIDs() const
    {
        juce::Array<ProjectItemID> ids;

        for (auto item : items)
            ids.add (item->getID());

        return ids;
    }

    bool Project::removeProjectItem (ProjectItemID id, bool deleteMediaFile)
    {
        auto item = getProjectItemForID (id);

        if (item == nullptr || readOnly)
            return false;

        if (deleteMediaFile)
        {
            const auto file = item->getSourceFile();

            if (file.exists())
            {
                // Readers hold files open, which stops them being deleted on some systems.
                const AudioFile audioFile (engine, file);
                engine.getAudioFileManager().releaseFile (audioFile);

                if (! file.deleteFile())
                    return false;
            }
        }

        items.removeObject (item);
        return true;
    }

    juce::File Project::getDirectoryForMedia (int category) const
    {
        auto folder = projectFile.getParentDirectory();

        if (category == ProjectItem::frozen)
            folder = folder.getChildFile ("Frozen");
        else if (category == ProjectItem::video)
            folder = folder.getChildFile ("Movies");

        if (projectFile != juce::File() && ! folder.isDirectory())
            folder.createDirectory();

        return folder;
    }
}
