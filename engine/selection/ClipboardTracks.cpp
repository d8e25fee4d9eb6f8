#include "engine/selection/ClipboardTracks.h"

#include "engine/model/automation/Modifier.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/TrackList.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

#include <map>

namespace quellmark::engine
{
    namespace
    {
        // The assignment states of the track's plugins and modifiers that name a
        // modifier (macro assignments are left out).
        juce::Array<juce::ValueTree> getModifierAssignmentStates (const juce::ValueTree& trackState)
        {
            juce::Array<juce::ValueTree> owners, assignments;

            for (const auto& child : trackState)
            {
                if (child.hasType (IDs::PLUGIN))
                    owners.add (child);
                else if (child.hasType (IDs::MODIFIERS))
                    for (const auto& modifier : child)
                        owners.add (modifier);
            }

            for (const auto& owner : owners)
                for (const auto& list : owner)
                    if (list.hasType (IDs::MODIFIERASSIGNMENTS))
                        for (const auto& assignment : list)
                            if (! assignment.hasType (IDs::MACRO))
                                assignments.add (assignment);

            return assignments;
        }

        bool canReachModifier (const Edit& edit, Track& newTrack, EditItemID modifierID)
        {
            for (auto* modifier : getAllModifiers (edit))
            {
                if (modifier->itemID != modifierID)
                    continue;

                auto* owner = getTrackContainingModifier (edit, modifier);

                return owner != nullptr
                        && (owner == &newTrack
                            || TrackList::isFixedTrackState (owner->state)
                            || newTrack.isAChildOf (*owner));
            }

            return false;
        }

        // Ids were remapped before insertion, so an assignment to a modifier pasted along
        // already names the new modifier; any other must name one the track can reach.
        void removeUnreachableModifierAssignments (Edit& edit, Track& newTrack,
                                                   const std::map<EditItemID, EditItemID>& remappedIDs)
        {
            juce::Array<EditItemID> pastedIDs;

            for (auto& entry : remappedIDs)
                pastedIDs.add (entry.second);

            auto assignments = getModifierAssignmentStates (newTrack.state);

            for (int i = assignments.size(); --i >= 0;)
            {
                auto assignment = assignments.getReference (i);
                const auto source = EditItemID::fromProperty (assignment, IDs::source);

                if (pastedIDs.contains (source) || canReachModifier (edit, newTrack, source))
                    continue;

                assignment.getParent().removeChild (assignment, &edit.getUndoManager());
            }
        }
    }

    bool Clipboard::Tracks::pasteIntoEdit (const PasteOptions& options) const
    {
        CRASH_TRACER

        auto& edit = options.edit;
        auto* selectionManager = options.selectionManager;
        Track::Ptr insertAfter = options.targetTrack;
        const auto allTracks = getAllTracks (edit);
        std::map<EditItemID, EditItemID> remappedIDs;

        if (selectionManager != nullptr && insertAfter != nullptr && selectionManager->isSelected (insertAfter.get()))
            for (auto* s : selectionManager->getSelectedObjects())
                if (auto* t = dynamic_cast<Track*> (s))
                    if (allTracks.indexOf (t) > allTracks.indexOf (insertAfter.get()))
                        insertAfter = t;

        if (selectionManager != nullptr)
            selectionManager->deselectAll();

        Track::Array newTracks;

        for (const auto& stored : tracks)
        {
            auto copy = stored.createCopy();
            EditItemID::remapIDs (copy, &remappedIDs, edit);

            auto* parent = insertAfter != nullptr ? insertAfter->getParentFolderTrack() : nullptr;

            const TrackInsertPoint where (parent != nullptr ? parent->itemID : EditItemID(),
                                          insertAfter != nullptr ? insertAfter->itemID : EditItemID());

            auto newTrack = edit.insertTrack (where, copy, selectionManager);

            // The edit refuses tracks beyond its limit; the rest would be refused too.
            if (newTrack == nullptr)
                break;

            newTracks.add (newTrack);

            // Inside a folder too, each track follows the one pasted before it, so the
            // copied order is kept everywhere.
            insertAfter = newTrack;
        }

        for (auto* newTrack : newTracks)
            removeUnreachableModifierAssignments (edit, *newTrack, remappedIDs);

        return ! newTracks.isEmpty();
    }
}
