#include "engine/selection/ClipboardPluginsAndTakes.h"
#include "engine/model/automation/ModifierList.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditInsertPoint.h"
#include "engine/model/edit/EditItemID.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/Track.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/PluginList.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"

namespace quellmark::engine
{
    namespace
    {
        // A deep copy with every item id in it new to the edit.
        juce::ValueTree copyWithNewIDs (const juce::ValueTree& stored, Edit& edit)
        {
            auto copy = stored.createCopy();
            EditItemID::remapIDs (copy, nullptr, edit);
            return copy;
        }

        template <typename Type>
        Type* getFirstSelected (SelectionManager& sm)
        {
            for (auto* s : sm.getSelectedObjects())
                if (auto* t = dynamic_cast<Type*> (s))
                    return t;

            return nullptr;
        }
    }

    //==============================================================================
    Clipboard::Plugins::Plugins (const Plugin::Array& source)
    {
        for (auto* p : source)
        {
            p->edit.flushPluginState (*p);
            plugins.add (p->state.createCopy());
        }
    }

    bool Clipboard::Plugins::pasteIntoEdit (const PasteOptions& options) const
    {
        CRASH_TRACER
        auto& edit = options.edit;
        bool pastedAny = false;

        // Last first: each goes to the same spot in front of those pasted before it,
        // so that they end up in the copied order.
        for (int i = plugins.size(); --i >= 0;)
        {
            auto newState = copyWithNewIDs (plugins.getReference (i), edit);
            auto plugin = edit.getPluginCache().getOrCreatePluginFor (newState);

            if (plugin == nullptr)
                continue;

            if (! pastePluginIntoSelection (edit, plugin, options.selectionManager))
            {
                Track::Ptr track;
                TimePosition time;
                options.insertPoint.chooseInsertPoint (track, time, false, options.selectionManager,
                                                       [] (Track& t) { return t.isAudioTrack() || t.isFolderTrack() || t.isMasterTrack(); });

                if (track == nullptr || ! track->canContainPlugin (plugin.get()))
                    continue;

                if (track->pluginList.insertPlugin (newState, 0, options.selectionManager) == nullptr)
                    continue;
            }

            pastedAny = true;
        }

        return pastedAny;
    }

    bool pastePluginIntoSelection (Edit&, const Plugin::Ptr& plugin, SelectionManager* sm)
    {
        if (sm == nullptr || plugin == nullptr)
            return false;

        if (auto* selectedPlugin = getFirstSelected<Plugin> (*sm))
        {
            if (auto* list = selectedPlugin->getOwnerList())
            {
                const auto index = list->indexOf (selectedPlugin);

                if (index >= 0)
                    return list->insertPlugin (plugin->state, index, sm) != nullptr;
            }

            return false;
        }

        // Audio clips take plugins of their own; other clips refuse them.
        if (auto* clip = getFirstSelected<Clip> (*sm))
        {
            if (auto* list = dynamic_cast<AudioClipBase*> (clip) != nullptr ? clip->getPluginList() : nullptr)
                return list->insertPlugin (plugin->state, -1, sm) != nullptr;

            return false;
        }

        return false;
    }

    //==============================================================================
    Clipboard::Modifiers::Modifiers (const juce::Array<juce::ValueTree>& states)
    {
        for (auto& s : states)
            modifiers.add (s.createCopy());
    }

    bool Clipboard::Modifiers::pasteIntoEdit (const PasteOptions& options) const
    {
        if (modifiers.isEmpty())
            return false;

        auto& edit = options.edit;
        auto* sm = options.selectionManager;

        if (sm != nullptr)
        {
            if (auto* selected = getFirstSelected<Modifier> (*sm))
            {
                if (auto* track = getTrackContainingModifier (edit, selected); track != nullptr && track->modifierList != nullptr)
                {
                    const auto index = track->modifierList->state.indexOf (selected->state);

                    if (index >= 0)
                    {
                        // Each goes directly after the selected one, so they stand in reverse order.
                        for (auto& stored : modifiers)
                            track->modifierList->insertModifier (copyWithNewIDs (stored, edit), index + 1, sm);

                        return true;
                    }
                }
            }
        }

        auto track = options.targetTrack;

        if (track == nullptr || track->isMarkerTrack() || track->modifierList == nullptr)
            return false;

        for (auto& stored : modifiers)
            track->modifierList->insertModifier (copyWithNewIDs (stored, edit), -1, sm);

        return true;
    }

    //==============================================================================
    Clipboard::Takes::Takes (const juce::ValueTree& state)
        : takeState (state.createCopy())
    {
    }
}
