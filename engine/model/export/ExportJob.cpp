#include "engine/model/export/ExportJob.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditFileOperations.h"
#include "engine/model/export/ExportSectionMap.h"
#include "engine/project/ProjectManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/RunOnMessageThread.h"

namespace quellmark::engine
{
    namespace
    {
        // Item numbers of new ids stay below this, as for every new project item.
        constexpr int itemNumberLimit = 67108863;
    }

    ExportJob::ExportJob (Edit& e, Project::Ptr dest, const ExportSectionMap& s, juce::Random& r)
        : edit (e), destination (std::move (dest)), sections (s), random (r)
    {
        jassert (destination != nullptr);
    }

    juce::Result ExportJob::runStep (const std::function<juce::Result()>& step)
    {
        auto result = juce::Result::fail (TRANS("The export was stopped before it could finish"));

        if (! runOnMessageThreadAndWait ([&] { result = step(); }))
            return juce::Result::fail (TRANS("The export was stopped before it could finish"));

        return result;
    }

    //==============================================================================
    ProjectItemID ExportJob::createUnusedItemID()
    {
        std::set<juce::int64> used (idsHandedOut);

        for (auto id : destination->getAllItemIDs())
            used.insert (id.getRawID());

        for (;;)
        {
            const ProjectItemID id (destination->getProjectID(), random.nextInt (itemNumberLimit));

            if (id.isValid() && used.count (id.getRawID()) == 0)
            {
                idsHandedOut.insert (id.getRawID());
                return id;
            }
        }
    }

    ProjectItem::Ptr ExportJob::findOrCreateCopyItem (ProjectItemID sourceID, const juce::String& copyFileName)
    {
        auto source = edit.engine.getProjectManager().getProjectItem (sourceID);

        if (source == nullptr)
            return {};

        const auto file = destination->getDirectoryForMedia (source->getCategory()).getChildFile (copyFileName);
        auto copy = destination->createNewItem (file, source->getType(), source->getName(),
                                                source->getDescription(), source->getCategory(), false);

        if (copy != nullptr)
            copy->copyNameAndDescriptionFrom (*source);

        return copy;
    }

    juce::Result ExportJob::reassignReference (Exportable& exportable, const Exportable::ItemReference& ref)
    {
        double sectionStart = 0.0, sectionLength = 0.0;
        const auto copyName = sections.getSectionFileName (ref.itemID, ref.firstUseTime, sectionStart, sectionLength);

        if (sectionLength > 0.0 && copyName.isNotEmpty())
        {
            return runStep ([&]
            {
                auto copy = findOrCreateCopyItem (ref.itemID, copyName);

                // Pointing the reference at nothing would lose the media in the exported edit.
                if (copy == nullptr || copy->getID().isInvalid())
                    return juce::Result::fail (TRANS("Couldn't add the copy \"XZZX\" to the destination project")
                                                 .replace ("XZZX", copyName));

                exportable.reassignReferencedItem (ref, copy->getID(), sectionStart);
                return juce::Result::ok();
            });
        }

        return runStep ([&]
        {
            exportable.reassignReferencedItem (ref, createUnusedItemID(), sectionStart);
            return juce::Result::ok();
        });
    }

    juce::Result ExportJob::saveEdit()
    {
        return runStep ([this]
        {
            if (EditFileOperations (edit).save (true, true, false))
                return juce::Result::ok();

            return juce::Result::fail (TRANS("Couldn't save the exported edit"));
        });
    }

    juce::Result ExportJob::reassignReferencesAndSave()
    {
        juce::Array<Exportable*> exportables;

        if (auto r = runStep ([&] { exportables = Exportable::getAllExportables (edit); return juce::Result::ok(); }); r.failed())
            return r;

        for (auto* exportable : exportables)
        {
            juce::Array<Exportable::ItemReference> refs;

            if (auto r = runStep ([&] { refs = exportable->getReferencedItems(); return juce::Result::ok(); }); r.failed())
                return r;

            for (auto& ref : refs)
                if (auto r = reassignReference (*exportable, ref); r.failed())
                    return r;
        }

        return saveEdit();
    }
}
