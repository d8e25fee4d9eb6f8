#include "engine/model/edit/ClipSourceReference.h"
#include "engine/model/edit/Edit.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectManager.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    juce::String getSourceTextForFile (const Edit& edit, const juce::File& file, bool useRelativePath)
    {
        if (useRelativePath)
            if (auto editFile = edit.getEditFile(); editFile != juce::File())
                return file.getRelativePathFrom (editFile);

        return file.getFullPathName();
    }

    juce::File Edit::resolveSourceFile (const Edit& edit, const juce::String& source)
    {
        if (source.isEmpty())
            return {};

        if (auto id = ProjectItemID::fromString (source); id.isValid())
        {
            if (auto item = edit.engine.getProjectManager().getProjectItem (id))
                return item->getSourceFile();

            return {};
        }

        if (edit.getSourcePathResolver())
            return edit.resolvePath (source);

        return edit.getEditFile().getChildFile (source);
    }

    //==============================================================================
    ClipSourceReference::ClipSourceReference (Edit& e, juce::ValueTree& clipState, const juce::Identifier& property)
        : edit (e)
    {
        source.referTo (clipState, property, &edit.getUndoManager());
    }

    ClipSourceReference::~ClipSourceReference()
    {
        juce::ValueTree none;
        source.referTo (none, {}, nullptr);
    }

    juce::File ClipSourceReference::getFile() const
    {
        return Edit::resolveSourceFile (edit, source.get());
    }

    ProjectItemID ClipSourceReference::getSourceProjectItemID() const
    {
        return ProjectItemID::fromString (source.get());
    }

    ProjectItem::Ptr ClipSourceReference::getSourceProjectItem() const
    {
        if (auto id = getSourceProjectItemID(); id.isValid())
            return edit.engine.getProjectManager().getProjectItem (id);

        return {};
    }

    void ClipSourceReference::setToFile (const juce::File& file, bool useRelativePath)
    {
        source = getSourceTextForFile (edit, file, useRelativePath);
    }

    void ClipSourceReference::setToProjectItem (ProjectItemID id)
    {
        const auto oldFile = getFile();
        source = id.toString();

        if (getFile() != oldFile)
            edit.restartPlayback();
    }

    void ClipSourceReference::setToFileInProject (const juce::File& file)
    {
        const auto oldFile = getFile();
        auto project = edit.engine.getProjectManager().findProjectWithId (edit.getProjectItemID().getProjectID());

        auto addToProject = [&] (const juce::String& name)
        {
            if (project != nullptr)
                if (auto item = project->createNewItem (file, ProjectItem::waveItemType, name, {},
                                                        ProjectItem::imported, false))
                    setToProjectItem (item->getID());
        };

        if (auto item = getSourceProjectItem())
        {
            if (auto itemFile = item->getSourceFile(); itemFile == juce::File() || itemFile.isDirectory())
            {
                item->setSourceFile (file);
            }
            else if (project != nullptr)
            {
                if (auto existing = project->getProjectItemForFile (file))
                    setToProjectItem (existing->getID());
                else
                    addToProject (file.getFileNameWithoutExtension());
            }
        }
        else if (getSourceProjectItemID().isInvalid())
        {
            addToProject (file.getFileNameWithoutExtension());
        }

        if (getFile() != oldFile)
            edit.restartPlayback();
    }
}
