#include "engine/plugins/internal/FreezePointPlugin.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/plugins/PluginList.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/PropertyStorage.h"

namespace quellmark::engine
{
    const char* FreezePointPlugin::xmlTypeName = "freezePoint";

    juce::ValueTree FreezePointPlugin::create()
    {
        return juce::ValueTree (IDs::PLUGIN, { { IDs::type, xmlTypeName } });
    }

    //==============================================================================
    // Watches the list the plugin sits in (its state's parent) and checks the plugin's
    // index once the list has settled after a change.
    struct FreezePointPlugin::IndexWatcher  : private juce::ValueTree::Listener,
                                              private juce::AsyncUpdater
    {
        explicit IndexWatcher (FreezePointPlugin& p)
            : owner (p), ownState (p.state)
        {
            ownState.addListener (this);
            watchParent();
            triggerAsyncUpdate();   // records where a loaded plugin sits
        }

        ~IndexWatcher() override
        {
            cancelPendingUpdate();
            ownState.removeListener (this);
            parent.removeListener (this);
        }

        void watchParent()
        {
            parent.removeListener (this);
            parent = ownState.getParent();

            if (parent.isValid())
                parent.addListener (this);
        }

        bool isPluginOfList (const juce::ValueTree& listState, const juce::ValueTree& child) const
        {
            return listState == parent && child.hasType (IDs::PLUGIN) && child != ownState;
        }

        void valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree& c) override
        {
            if (isPluginOfList (p, c))
                triggerAsyncUpdate();
        }

        void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree& c, int) override
        {
            if (isPluginOfList (p, c))
                triggerAsyncUpdate();
        }

        void valueTreeChildOrderChanged (juce::ValueTree& p, int, int) override
        {
            if (p == parent)
                triggerAsyncUpdate();
        }

        void valueTreeParentChanged (juce::ValueTree& t) override
        {
            if (t == ownState)
            {
                watchParent();
                triggerAsyncUpdate();
            }
        }

        void handleAsyncUpdate() override
        {
            owner.checkIndex();
        }

        FreezePointPlugin& owner;
        juce::ValueTree ownState, parent;
    };

    //==============================================================================
    FreezePointPlugin::FreezePointPlugin (const PluginCreationInfo& info)
        : Plugin (info)
    {
        indexWatcher = std::make_unique<IndexWatcher> (*this);
    }

    FreezePointPlugin::~FreezePointPlugin()
    {
        notifyListenersOfDeletion();
        indexWatcher.reset();
    }

    juce::String FreezePointPlugin::getName() const
    {
        return TRANS ("Freeze Point");
    }

    AudioTrack* FreezePointPlugin::getOwnerAudioTrack() const
    {
        if (auto* list = getOwnerList())
            return dynamic_cast<AudioTrack*> (list->getOwnerTrack());

        return nullptr;
    }

    void FreezePointPlugin::updateIndexRecord()
    {
        auto* list = getOwnerList();
        recordedIndex = list != nullptr ? list->indexOf (this) : -1;
    }

    void FreezePointPlugin::checkIndex()
    {
        auto* list = getOwnerList();
        auto* track = getOwnerAudioTrack();

        if (list == nullptr || track == nullptr)
        {
            recordedIndex = -1;
            return;
        }

        const auto index = list->indexOf (this);

        if (recordedIndex >= 0 && index != recordedIndex
             && track->isFrozen (Track::FreezeType::individualFreeze) && ! edit.isStillLoading())
        {
            // Tells the track's unfreeze that this plugin stays where it is.
            struct ChangeCounter
            {
                explicit ChangeCounter (AudioTrack& t) : track (t)  { ++track.freezePointChangeCount; }
                ~ChangeCounter()                                    { --track.freezePointChangeCount; }
                AudioTrack& track;
            };

            {
                const ChangeCounter counter (*track);
                track->setFrozen (false, Track::FreezeType::individualFreeze);
            }

            track->freezeTrackAsync();
        }

        recordedIndex = index;
    }

    //==============================================================================
    FreezePointPlugin::InsertionScope::InsertionScope (FreezePointPlugin& p)
        : plugin (&p)
    {
        if (auto* track = p.getOwnerAudioTrack())
        {
            previousTrackID = track->itemID;
            previousTrackWasFrozen = track->isFrozen (Track::FreezeType::individualFreeze);
        }
    }

    FreezePointPlugin::InsertionScope::~InsertionScope()
    {
        auto& fp = static_cast<FreezePointPlugin&> (*plugin);

        if (previousTrackWasFrozen || ! previousTrackID.isValid())
            if (auto* track = fp.getOwnerAudioTrack())
                if (track->itemID != previousTrackID && ! track->isFrozen (Track::FreezeType::groupFreeze)
                     && static_cast<bool> (fp.edit.engine.getPropertyStorage().getSetting (SettingID::autoFreeze, true)))
                    track->freezeTrackAsync();

        fp.updateIndexRecord();
    }
}
