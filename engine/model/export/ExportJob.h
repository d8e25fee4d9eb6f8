#pragma once

#include "engine/model/edit/Exportable.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectItemID.h"

#include <juce_core/juce_core.h>

#include <set>

namespace quellmark::engine
{
    class Edit;
    class ExportSectionMap;

    //==============================================================================
    /**
        The part of an export that moves an edit over to its destination project: every
        media reference of the edit is pointed at the copy of the section it uses (or,
        for media without a section, at a new id of the destination project), and the
        edit is then saved.

        Meant to be run from the export's background thread: each change of the model
        runs on the message thread while that thread waits. Any step that fails stops
        the export with a message; nothing is pointed at the null id.
    */
    class ExportJob
    {
    public:
        /** New item ids are drawn from the given generator (the process-wide one by default). */
        ExportJob (Edit&, Project::Ptr destinationProject, const ExportSectionMap&,
                   juce::Random& idGenerator = juce::Random::getSystemRandom());

        /** Re-points every reference of every exportable of the edit, then saves the edit. */
        juce::Result reassignReferencesAndSave();

        /** Re-points one reference of an exportable of the edit. */
        juce::Result reassignReference (Exportable&, const Exportable::ItemReference&);

        /** Writes the edit file, even when nothing changed, without asking to discard changes. */
        juce::Result saveEdit();

        /** A new item id in the destination project that none of its items and none of
            the ids this job already handed out use. */
        ProjectItemID createUnusedItemID();

    private:
        Edit& edit;
        Project::Ptr destination;
        const ExportSectionMap& sections;
        juce::Random& random;
        std::set<juce::int64> idsHandedOut;

        ProjectItem::Ptr findOrCreateCopyItem (ProjectItemID source, const juce::String& copyFileName);
        static juce::Result runStep (const std::function<juce::Result()>&);

        JUCE_DECLARE_NON_COPYABLE (ExportJob)
    };
}
