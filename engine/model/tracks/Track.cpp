#include "engine/model/tracks/Track.h"

#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/automation/ModifierList.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/TrackItem.h"
#include "engine/model/tracks/TrackList.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        // Plugins that leave the audio alone: a folder holding only these is no submix.
        bool isNonProcessingPlugin (Plugin& p)
        {
            return dynamic_cast<VCAPlugin*> (&p) != nullptr || p.getPluginType() == "text";
        }

        juce::ValueTree getOrCreateModifiersState (juce::ValueTree trackState)
        {
            return trackState.getOrCreateChildWithName (IDs::MODIFIERS, nullptr);
        }

        bool isSubTrackState (const juce::ValueTree& v)
        {
            return v.hasType (IDs::TRACK) || v.hasType (IDs::FOLDERTRACK) || v.hasType (IDs::AUTOMATIONTRACK);
        }
    }

    //==============================================================================
    Track::Track (Edit& e, const juce::ValueTree& v, double defaultHeight, double minHeight, double maxHeight)
        : EditItem (e, v),
          MacroParameterElement (e, v),
          defaultTrackHeight (defaultHeight),
          minTrackHeight (minHeight),
          maxTrackHeight (maxHeight),
          state (v),
          pluginList (e)
    {
        edit.trackCache.add (*this, itemID);

        auto* um = &edit.getUndoManager();
        name.referTo (state, IDs::name, um);
        colour.referTo (state, IDs::colour, um, juce::Colour());
        tags.referTo (state, IDs::tags, um);
        hidden.referTo (state, IDs::hidden, um, false);
        process.referTo (state, IDs::process, um, true);
        currentAutoParamPluginID.referTo (state, IDs::currentAutoParamPluginID, um);
        currentAutoParamTag.referTo (state, IDs::currentAutoParamTag, um);

        modifierList = std::make_unique<ModifierList> (edit, getOrCreateModifiersState (state));

        state.addListener (this);
    }

    Track::~Track()
    {
        detachSubTracks();
        notifyListenersOfDeletion();

        edit.trackCache.remove (*this, itemID);
        cachedParentFolderTrack = nullptr;
        state.removeListener (this);
        pluginList.releaseObjects();
        currentAutoParam = nullptr;
        parentTrack = nullptr;
        modifierList.reset();
        trackList.reset();
        cancelPendingUpdate();
    }

    //==============================================================================
    juce::String Track::getName() const
    {
        return name.get();
    }

    void Track::initialise()
    {
        CRASH_TRACER

        if (isAudioTrack() || isFolderTrack())
        {
            imageIdOrData.referTo (state, IDs::imageIdOrData, &edit.getUndoManager());
            imageChanged = imageIdOrData.get().isNotEmpty();
        }

        parseTags();

        pluginList.setTrackAndClip (this, nullptr);

        if (isAudioTrack() || isFolderTrack() || isMasterTrack())
            pluginList.initialise (state);

        updateTrackList();
        updateCachedParent();
    }

    void Track::flushStateToValueTree()
    {
        for (auto* p : getAllPlugins())
            p->flushPluginStateToValueTree();
    }

    Clip* Track::findClipForID (EditItemID id) const
    {
        for (auto* t : getAllSubTracks (false))
            if (auto* c = t->findClipForID (id))
                return c;

        return nullptr;
    }

    int Track::findIndexOfNextItemAt (const juce::Array<TrackItem*>& items, TimePosition time)
    {
        for (int i = items.size(); --i >= 0;)
        {
            const auto pos = items.getUnchecked (i)->getPosition();

            if (pos.getStart() < time)
                return time < pos.getEnd() ? i : i + 1;
        }

        return 0;
    }

    void Track::insertSpaceIntoTrack (TimePosition, TimeDuration)
    {
        // The plugin parameters' automation moves with the inserted space once the
        // parameters have curves of their own.
    }

    bool Track::containsPlugin (const Plugin* p) const
    {
        return pluginList.contains (p);
    }

    Plugin::Array Track::getAllPlugins() const
    {
        return pluginList.getPlugins();
    }

    void Track::sendMirrorUpdateToAllPlugins (Plugin& changedPlugin) const
    {
        for (auto* p : pluginList.getPlugins())
            p->updateFromMirroredPlugin (changedPlugin);
    }

    bool Track::isAudible (bool areAnyTracksSolo) const
    {
        if (areAnyTracksSolo && ! isSolo (true) && ! isSoloIsolate (true))
            return false;

        return ! isMuted (true);
    }

    //==============================================================================
    void Track::setName (const juce::String& newName)
    {
        const auto limited = newName.substring (0, 64);

        if (limited != name.get())
            name = limited;
    }

    void Track::setTrackImage (const juce::String& idOrData)
    {
        if (isAudioTrack() || isFolderTrack())
            imageIdOrData = idOrData;
    }

    void Track::setTags (const juce::StringArray& newTags)
    {
        tags = newTags.joinIntoString ("|").replace (" ", "_");
    }

    void Track::parseTags()
    {
        tagsArray.clearQuick();
        tagsArray.addTokens (tags.get().replace ("_", " "), "|", "\"");
    }

    //==============================================================================
    Track* Track::getParentTrack() const
    {
        return dynamic_cast<Track*> (parentTrack.get());
    }

    FolderTrack* Track::getParentFolderTrack() const
    {
        return getParentTrack() != nullptr ? cachedParentFolderTrack : nullptr;
    }

    juce::ValueTree Track::getParentTrackState() const
    {
        auto parent = state.getParent();

        if (isSubTrackState (parent) || TrackList::isFixedTrackState (parent))
            return parent;

        return {};
    }

    int Track::getTrackDepth() const
    {
        int depth = 0;

        for (auto* p = getParentTrack(); p != nullptr; p = p->getParentTrack())
            ++depth;

        return depth;
    }

    bool Track::isAChildOf (const Track& possibleParent) const
    {
        for (auto* p = getParentTrack(); p != nullptr; p = p->getParentTrack())
            if (p == &possibleParent)
                return true;

        return false;
    }

    juce::Array<Track*> Track::getAllSubTracks (bool recursive) const
    {
        juce::Array<Track*> result;

        if (trackList != nullptr)
        {
            if (recursive)
                trackList->visitAllRecursive ([&result] (Track& t) { result.add (&t); return true; });
            else
                trackList->visitAllTopLevel ([&result] (Track& t) { result.add (&t); return true; });
        }

        return result;
    }

    juce::Array<AudioTrack*> Track::getAllAudioSubTracks (bool recursive) const
    {
        juce::Array<AudioTrack*> result;

        for (auto* t : getAllSubTracks (recursive))
            if (auto* at = dynamic_cast<AudioTrack*> (t))
                result.add (at);

        return result;
    }

    int Track::getIndexInEditTrackList() const
    {
        int index = 0, found = -1;

        edit.visitAllTracksRecursive ([this, &index, &found] (Track& t)
                                      {
                                          if (&t == this)
                                          {
                                              found = index;
                                              return false;
                                          }

                                          ++index;
                                          return true;
                                      });

        return found;
    }

    Track* Track::getSiblingTrack (int delta, bool inSameParent) const
    {
        juce::Array<Track*> tracks;

        if (inSameParent)
        {
            if (auto* folder = getParentFolderTrack())
                tracks = folder->getAllSubTracks (false);
            else
                edit.visitAllTracks ([&tracks] (Track& t) { tracks.add (&t); return true; }, false);
        }
        else
        {
            edit.visitAllTracksRecursive ([&tracks] (Track& t) { tracks.add (&t); return true; });
        }

        const int index = tracks.indexOf (const_cast<Track*> (this));

        if (index < 0)
            return nullptr;

        return tracks[index + delta];
    }

    void Track::updateTrackList()
    {
        CRASH_TRACER

        bool hasSubTracks = false;

        for (int i = state.getNumChildren(); --i >= 0;)
        {
            if (isSubTrackState (state.getChild (i)))
            {
                hasSubTracks = true;
                break;
            }
        }

        if (! hasSubTracks)
            trackList.reset();
        else if (trackList == nullptr)
            trackList = std::make_unique<TrackList> (edit, state);

        changed();
    }

    void Track::detachSubTracks() noexcept
    {
        if (trackList == nullptr)
            return;

        for (int i = 0; i < trackList->size(); ++i)
        {
            if (auto* t = trackList->getTrack (i))
            {
                t->parentTrack = nullptr;
                t->cachedParentFolderTrack = nullptr;
            }
        }
    }

    void Track::updateCachedParent()
    {
        CRASH_TRACER

        auto parentState = getParentTrackState();

        if (parentState.isValid())
        {
            if (auto* t = edit.trackCache.find (EditItemID::fromID (parentState)))
                parentTrack = t;
        }
        else
        {
            parentTrack = nullptr;
        }

        auto* newFolder = dynamic_cast<FolderTrack*> (getParentTrack());

        if (newFolder != cachedParentFolderTrack)
        {
            if (cachedParentFolderTrack != nullptr)
                cachedParentFolderTrack->setDirtyClips();

            if (newFolder != nullptr)
                newFolder->setDirtyClips();

            changed();
        }

        cachedParentFolderTrack = newFolder;
    }

    //==============================================================================
    bool Track::isProcessing (bool includeParents) const
    {
        if (! process.get())
            return false;

        if (includeParents)
            for (auto* p = getParentTrack(); p != nullptr; p = p->getParentTrack())
                if (! p->process.get())
                    return false;

        return true;
    }

    bool Track::isPartOfSubmix() const
    {
        for (auto* p = getParentTrack(); p != nullptr && p->isFolderTrack(); p = p->getParentTrack())
            if (p->containsAnyProcessingPlugins())
                return true;

        return false;
    }

    bool Track::containsAnyProcessingPlugins() const
    {
        for (auto* p : pluginList.getPlugins())
            if (! isNonProcessingPlugin (*p))
                return true;

        return false;
    }

    int Track::getMuteAndSoloLightState() const
    {
        const bool anySolo = edit.areAnyTracksSolo();
        int lights = 0;

        if (isMuted (false))
            lights = 8;
        else if (isMuted (true))
            lights = 16;

        if (isSolo (false))
            return lights | 1;

        if (isSolo (true))
            return lights | 2;

        if (isSoloIsolate (false))
            return (! isMuted (true) && anySolo) ? (lights | 5) : (lights | 4);

        if (isSoloIsolate (true))
        {
            if (! anySolo)
                return lights;

            return ! isMuted (true) ? (lights | 6) : (lights | 4);
        }

        return lights;
    }

    //==============================================================================
    VolumeAndPanPlugin* Track::getVolumePlugin() const
    {
        return findLastPluginOfType<VolumeAndPanPlugin>();
    }

    bool Track::hasFreezePointPlugin() const
    {
        for (auto* p : pluginList.getPlugins())
            if (p->getPluginType() == "freezePoint")
                return true;

        return false;
    }

    void Track::toggleAllPluginsEnabled()
    {
        Plugin::Array toggled;

        for (auto* p : pluginList.getPlugins())
            if (dynamic_cast<VolumeAndPanPlugin*> (p) == nullptr
                && dynamic_cast<VCAPlugin*> (p) == nullptr
                && p->canBeDisabled())
                toggled.add (p);

        bool anyEnabled = false;

        for (auto* p : toggled)
            anyEnabled = anyEnabled || p->isEnabled();

        for (auto* p : toggled)
            p->setEnabled (! anyEnabled);
    }

    juce::Array<AutomatableEditItem*> Track::getAllAutomatableEditItems() const
    {
        juce::Array<AutomatableEditItem*> items;
        const auto plugins = getAllPlugins();

        for (auto* p : plugins)
            items.add (p);

        for (auto* m : modifierList->getModifiers())
            items.add (m);

        for (auto* p : plugins)
            items.add (&p->getMacroParameterList());

        return items;
    }

    juce::ReferenceCountedArray<AutomatableParameter> Track::getAllAutomatableParams() const
    {
        juce::ReferenceCountedArray<AutomatableParameter> params;

        for (auto* p : getAllPlugins())
        {
            params.addArray (p->getAutomatableParameters());
            params.addArray (p->getMacroParameterList().getAutomatableParameters());
        }

        for (auto* m : modifierList->getModifiers())
            params.addArray (m->getAutomatableParameters());

        return params;
    }

    void Track::setShownAutomationParameter (const juce::ReferenceCountedObjectPtr<AutomatableParameter>& param)
    {
        if (param != nullptr)
        {
            currentAutoParamPluginID = param->automatableEditElement.itemID;
            currentAutoParamTag = param->paramID;
        }
        else
        {
            currentAutoParamPluginID = EditItemID();
            currentAutoParamTag = juce::String();
        }
    }

    void Track::refreshCurrentAutoParam()
    {
        auto param = findAutomatableParameter (edit, currentAutoParamPluginID.get(), currentAutoParamTag.get());

        if (param != currentAutoParam)
        {
            currentAutoParam = param;
            changed();
        }
    }

    void Track::clearShownAutomationParameterFor (EditItemID id)
    {
        if (id != currentAutoParamPluginID.get() && id.toString() != currentAutoParamTag.get())
            return;

        if (isAutomationTrack())
        {
            edit.deleteTrack (this);
            return;
        }

        currentAutoParamPluginID = EditItemID();
        currentAutoParamTag = juce::String();
    }

    //==============================================================================
    void Track::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
    {
        if (v != state)
            return;

        // Tree listeners are called in no fixed order, so the cached values this
        // reacts to may not have heard of the change yet.
        if (property == IDs::tags)
        {
            tags.forceUpdateOfCachedValue();
            parseTags();
            changed();
        }
        else if (property == IDs::name)
        {
            changed();

            if (! edit.isStillLoading())
            {
                juce::WeakReference<Selectable> weakThis (this);

                juce::MessageManager::callAsync ([weakThis]
                                                 {
                                                     if (auto* s = weakThis.get())
                                                         SelectionManager::notifyManagersShowing (s);
                                                 });
            }

            triggerAsyncUpdate();
        }
        else if (property == IDs::colour)
        {
            changed();
            triggerAsyncUpdate();
        }
        else if (property == IDs::imageIdOrData)
        {
            imageChanged = true;
            changed();
        }
        else if (property == IDs::expanded)
        {
            changed();
        }
        else if (property == IDs::currentAutoParamPluginID || property == IDs::currentAutoParamTag)
        {
            currentAutoParamPluginID.forceUpdateOfCachedValue();
            currentAutoParamTag.forceUpdateOfCachedValue();
            refreshCurrentAutoParam();
        }
        else if (property == IDs::process)
        {
            process.forceUpdateOfCachedValue();
            updatePluginProcessingFlags();
        }
    }

    void Track::updatePluginProcessingFlags()
    {
        auto update = [] (Track& t)
        {
            for (auto* p : t.getAllPlugins())
            {
                auto* owner = p->getOwnerList() != nullptr ? p->getOwnerList()->getOwnerTrack() : nullptr;
                p->processing = owner != nullptr ? owner->isProcessing (true) : t.isProcessing (true);
            }
        };

        update (*this);

        for (auto* t : getAllSubTracks (true))
            update (*t);
    }

    void Track::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
    {
        if (parent == state && TrackList::isTrackState (child))
            updateTrackList();
    }

    void Track::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
    {
        if (parent == state && TrackList::isTrackState (child))
            updateTrackList();
    }

    void Track::valueTreeParentChanged (juce::ValueTree& v)
    {
        if (v == state)
            updateCachedParent();
    }

    void Track::handleAsyncUpdate()
    {
        for (auto* p : pluginList.getPlugins())
            p->trackPropertiesChanged();
    }

    //==============================================================================
    juce::ReferenceCountedObjectPtr<AutomatableParameter> findAutomatableParameter (Edit& edit, EditItemID ownerID,
                                                                                   const juce::String& paramID)
    {
        if (ownerID.isInvalid() || paramID.isEmpty())
            return {};

        for (auto* p : edit.getAllAutomatableParameters (true))
            if (p->automatableEditElement.itemID == ownerID && p->paramID == paramID)
                return p;

        if (auto plugin = edit.getPluginCache().getPluginFor (ownerID))
        {
            plugin->initialiseFully();

            if (auto p = plugin->getAutomatableParameterByID (paramID))
                return p;

            return plugin->getMacroParameterList().getAutomatableParameterByID (paramID);
        }

        return {};
    }
}
