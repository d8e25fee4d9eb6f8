#include "engine/plugins/PluginList.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/ValueTreeObjectList.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/internal/FreezePointPlugin.h"
#include "engine/plugins/internal/LevelMeterPlugin.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

#include <optional>

namespace quellmark::engine
{
    struct PluginList::ObjectList  : public ValueTreeObjectList<Plugin, juce::CriticalSection>
    {
        ObjectList (PluginList& l, const juce::ValueTree& parentTree)
            : ValueTreeObjectList<Plugin, juce::CriticalSection> (parentTree), owner (l)
        {
            rebuildObjects();
        }

        ~ObjectList() override
        {
            freeObjects();
        }

        bool isSuitableType (const juce::ValueTree& v) const override
        {
            return v.hasType (IDs::PLUGIN);
        }

        Plugin* createNewObject (const juce::ValueTree& v) override
        {
            auto p = owner.edit.getPluginCache().getOrCreatePluginFor (v);

            if (p == nullptr)
                return nullptr;

            p->incReferenceCount();
            p->ownerList = &owner;
            return p.get();
        }

        void deleteObject (Plugin* p) override
        {
            if (p->ownerList == &owner)
                p->ownerList = nullptr;

            p->decReferenceCount();
        }

        void newObjectAdded (Plugin*) override {}
        void objectRemoved (Plugin*) override {}
        void objectOrderChanged() override {}

        PluginList& owner;
    };

    //==============================================================================
    PluginList::PluginList (Edit& e)
        : edit (e)
    {
    }

    PluginList::~PluginList()
    {
        releaseObjects();
    }

    void PluginList::initialise (const juce::ValueTree& parentState)
    {
        releaseObjects();
        state = parentState;
        list = std::make_unique<ObjectList> (*this, state);
    }

    void PluginList::releaseObjects()
    {
        list.reset();
    }

    void PluginList::setTrackAndClip (Track* track, Clip* clip)
    {
        ownerTrack = track;
        ownerClip = clip;
    }

    //==============================================================================
    Plugin::Array PluginList::getPlugins() const
    {
        Plugin::Array result;

        if (list != nullptr)
        {
            const juce::ScopedLock sl (list->arrayLock);

            for (auto* p : list->objects)
                result.add (p);
        }

        return result;
    }

    int PluginList::size() const
    {
        return list != nullptr ? list->objects.size() : 0;
    }

    Plugin* PluginList::operator[] (int index) const
    {
        return list != nullptr ? list->objects[index] : nullptr;
    }

    int PluginList::indexOf (const Plugin* p) const
    {
        return list != nullptr ? list->objects.indexOf (const_cast<Plugin*> (p)) : -1;
    }

    bool PluginList::contains (const Plugin* p) const
    {
        return indexOf (p) >= 0;
    }

    //==============================================================================
    Plugin::Ptr PluginList::insertPlugin (const juce::ValueTree& pluginState, int index, SelectionManager* sm)
    {
        if (list == nullptr || ! pluginState.hasType (IDs::PLUGIN))
        {
            jassertfalse;
            return {};
        }

        auto v = pluginState;
        auto* um = &edit.getUndoManager();

        // Made first, so that the owner track can refuse it before the tree changes;
        // the list then takes this same plugin from the cache.
        auto newPlugin = edit.getPluginCache().getOrCreatePluginFor (v);

        if (newPlugin == nullptr)
            return {};

        if (ownerTrack != nullptr && ! ownerTrack->canContainPlugin (newPlugin.get()))
            return {};

        if (auto* folder = dynamic_cast<FolderTrack*> (ownerTrack); folder != nullptr && ! folder->willAcceptPlugin (*newPlugin))
            return {};

        // A freeze point that arrives on another track may ask that track to freeze.
        std::optional<FreezePointPlugin::InsertionScope> freezePointScope;

        if (auto* fp = dynamic_cast<FreezePointPlugin*> (newPlugin.get()))
            freezePointScope.emplace (*fp);

        if (auto oldParent = v.getParent(); oldParent.isValid())
            oldParent.removeChild (v, um);

        // New plugins go among the existing PLUGIN children, so that other children
        // of the owner's state keep their places.
        int childIndex = -1;

        if (auto* before = (*this)[index])
        {
            childIndex = state.indexOf (before->state);
        }
        else if (size() > 0)
        {
            for (int i = state.getNumChildren(); --i >= 0;)
            {
                if (state.getChild (i).hasType (IDs::PLUGIN))
                {
                    childIndex = i + 1;
                    break;
                }
            }
        }

        state.addChild (v, childIndex, um);
        jassert (contains (newPlugin.get()));

        if (sm != nullptr)
            sm->select (newPlugin.get());

        return newPlugin;
    }

    void PluginList::addDefaultTrackPlugins (bool useVCA)
    {
        if (useVCA)
        {
            insertPlugin (VCAPlugin::create(), -1);
        }
        else
        {
            insertPlugin (VolumeAndPanPlugin::create(), -1);
            insertPlugin (LevelMeterPlugin::create(), -1);
        }
    }

    //==============================================================================
    template <typename PluginType>
    PluginType* PluginList::findFirstPluginOfType() const
    {
        if (list != nullptr)
            for (auto* p : list->objects)
                if (auto* found = dynamic_cast<PluginType*> (p))
                    return found;

        return nullptr;
    }

    VCAPlugin* PluginList::findFirstVCAPlugin() const                    { return findFirstPluginOfType<VCAPlugin>(); }
    VolumeAndPanPlugin* PluginList::findFirstVolumeAndPanPlugin() const  { return findFirstPluginOfType<VolumeAndPanPlugin>(); }
}
