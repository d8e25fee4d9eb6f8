#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "engine/project/ProjectItem.h"
#include "engine/project/ProjectItemID.h"

namespace quellmark::engine
{
    class Edit;

    /** The text a clip stores in its "source" to name a file: the full path, or the
        path relative to the edit file taken as if it were a folder (a file beside the
        edit file gives "../" and its name). Without an edit file the full path is
        used, since a relative text could not be resolved again. */
    juce::String getSourceTextForFile (const Edit&, const juce::File&, bool useRelativePath);

    //==============================================================================
    /**
        A clip's "source": the project item or the file its media comes from, kept in
        the clip's state with the edit's undo manager.
    */
    class ClipSourceReference
    {
    public:
        ClipSourceReference (Edit&, juce::ValueTree& clipState, const juce::Identifier& property);
        ~ClipSourceReference();

        Edit& edit;
        juce::CachedValue<juce::String> source;

        /** The file the source names now; an empty file when it names nothing known. */
        juce::File getFile() const;

        /** The project item the source names; the null id when it is a path. */
        ProjectItemID getSourceProjectItemID() const;
        ProjectItem::Ptr getSourceProjectItem() const;

        /** Points the source at a file, by full or relative path. */
        void setToFile (const juce::File&, bool useRelativePath);

        /** Points the source at a project item; playback restarts when that changes the file. */
        void setToProjectItem (ProjectItemID);

        /** Points the source at the file as an item of the edit's project: an item that
            lost its file gets this one, otherwise the project's item for the file is
            used or made. Without a project and without an item nothing changes. */
        void setToFileInProject (const juce::File&);

    private:
        JUCE_DECLARE_NON_COPYABLE (ClipSourceReference)
    };
}
