#include "engine/model/tracks/FolderTrack.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/TrackOutput.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quellmark::engine
{
    namespace
    {
        // Clips shorter than this take no part in grouping.
        constexpr double minGroupedLength = 1.0e-6;

        // A clip grouped on its own track stands in for its whole group.
        TimeRange getGroupingRange (const Clip& clip)
        {
            if (clip.isGrouped())
                if (auto* group = clip.getGroupClip())
                    return group->getPosition().time;

            return clip.getPosition().time;
        }

        // The union of the ranges of the collection's clips that count, or nothing when
        // none does.
        std::optional<TimeRange> getUnionOfClipRanges (const CollectionClip& cc, bool onlyClipsOnATrack,
                                                       bool useGroupRanges)
        {
            std::optional<TimeRange> result;

            for (auto* c : cc.getClips())
            {
                if (onlyClipsOnATrack && c->getTrack() == nullptr)
                    continue;

                const auto r = useGroupRanges ? getGroupingRange (*c) : c->getPosition().time;

                if (r.getLength().inUnits() <= minGroupedLength)
                    continue;

                result = result ? result->getUnionWith (r) : r;
            }

            return result;
        }

        bool isPluginState (const juce::ValueTree& v)
        {
            return v.hasType (IDs::PLUGIN);
        }
    }

    //==============================================================================
    FolderTrack::FolderTrack (Edit& e, const juce::ValueTree& v)
        : Track (e, v, 50.0, 13.0, 2000.0)
    {
        mute.referTo (state, IDs::mute, nullptr, false);
        solo.referTo (state, IDs::solo, nullptr, false);
        soloIsolate.referTo (state, IDs::soloIsolate, nullptr, false);

        pluginPointerUpdater.addFunction (0, [this] { updatePluginPointers(); });
    }

    FolderTrack::~FolderTrack()
    {
        // From here on this is no longer a folder that sub-tracks may call.
        detachSubTracks();
        notifyListenersOfDeletion();
        pluginPointerUpdater.cancelPendingUpdate();

        {
            const juce::SpinLock::ScopedLockType sl (pluginLock);
            vcaPlugin = nullptr;
            volumePlugin = nullptr;
        }
    }

    //==============================================================================
    juce::String FolderTrack::getKindWord() const
    {
        return containsAnyProcessingPlugins() ? "Submix" : "Folder";
    }

    juce::String FolderTrack::getName() const
    {
        auto stored = Track::getName();

        if (stored.isNotEmpty())
            return stored;

        return TRANS (getKindWord()) + " " + juce::String (getFolderNumber());
    }

    void FolderTrack::initialise()
    {
        Track::initialise();
        updatePluginPointers();
    }

    void FolderTrack::resetDefaultName()
    {
        const auto stored = name.get();

        if (isDefaultFolderName (stored, "Folder") || isDefaultFolderName (stored, "Submix"))
        {
            state.removeProperty (IDs::name, name.getUndoManager());
            name.forceUpdateOfCachedValue();
            changed();
        }
    }

    juce::String FolderTrack::getSelectableDescription()
    {
        return TRANS (getKindWord()) + " - \"" + getName() + "\"";
    }

    bool FolderTrack::canContainPlugin (Plugin* p) const
    {
        return p != nullptr && p->getPluginType() != "freezePoint";
    }

    bool FolderTrack::isFrozen (FreezeType type) const
    {
        if (containsAnyProcessingPlugins())
            return false;

        for (auto* at : getAllAudioSubTracks (true))
            if (at->isFrozen (type))
                return true;

        return false;
    }

    juce::Array<Track*> FolderTrack::getInputTracks() const
    {
        juce::Array<Track*> inputs;

        for (auto* t : getAllSubTracks (false))
            if (t->isAudioTrack() || (t->isFolderTrack() && t->containsAnyProcessingPlugins()))
                inputs.add (t);

        return inputs;
    }

    //==============================================================================
    int FolderTrack::getNumTrackItems()
    {
        return collectionClips.size();
    }

    TrackItem* FolderTrack::getTrackItem (int index)
    {
        return collectionClips[index].get();
    }

    int FolderTrack::indexOfTrackItem (TrackItem* item)
    {
        return collectionClips.indexOf (dynamic_cast<CollectionClip*> (item));
    }

    int FolderTrack::getIndexOfNextTrackItemAt (TimePosition time)
    {
        juce::Array<TrackItem*> items;

        for (auto* cc : collectionClips)
            items.add (cc);

        return findIndexOfNextItemAt (items, time);
    }

    TrackItem* FolderTrack::getNextTrackItemAt (TimePosition time)
    {
        return getTrackItem (getIndexOfNextTrackItemAt (time));
    }

    //==============================================================================
    bool FolderTrack::isMuted (bool includeMutingByDestination) const
    {
        if (mute.get())
            return true;

        if (includeMutingByDestination)
            if (auto* parent = getParentFolderTrack())
                return parent->isMuted (true);

        return false;
    }

    bool FolderTrack::isSetIndirectly (bool (Track::*question) (bool) const) const
    {
        for (auto* folder = getParentFolderTrack(); folder != nullptr; folder = folder->getParentFolderTrack())
            if ((folder->*question) (false))
                return true;

        if (! isPartOfSubmix())
            if (auto* output = getSubmixOutput())
                if (auto* dest = output->getDestinationTrack())
                    return (dest->*question) (true);

        for (auto* t : getAllSubTracks (true))
            if ((t->*question) (false))
                return true;

        return false;
    }

    bool FolderTrack::isSolo (bool includeIndirectSolo) const
    {
        if (solo.get())
            return true;

        return includeIndirectSolo && isSetIndirectly (&Track::isSolo);
    }

    bool FolderTrack::isSoloIsolate (bool includeIndirectSolo) const
    {
        if (soloIsolate.get())
            return true;

        return includeIndirectSolo && isSetIndirectly (&Track::isSoloIsolate);
    }

    void FolderTrack::setMute (bool m)          { mute = m; }
    void FolderTrack::setSolo (bool s)          { solo = s; }
    void FolderTrack::setSoloIsolate (bool s)   { soloIsolate = s; }

    //==============================================================================
    void FolderTrack::generateCollectionClips (SelectionManager& sm)
    {
        CRASH_TRACER

        if (! dirtyClips)
        {
            for (auto* cc : collectionClips)
                cc->setRange (getUnionOfClipRanges (*cc, false, true).value_or (TimeRange()));

            return;
        }

        dirtyClips = false;

        // 1. Drop every collection that isn't being dragged, remembering what was selected.
        juce::Array<Clip*> previouslySelected;

        for (int i = collectionClips.size(); --i >= 0;)
        {
            auto* cc = collectionClips.getObjectPointerUnchecked (i);

            if (cc->isDragging())
                continue;

            if (sm.isSelected (cc))
            {
                sm.deselect (cc);

                for (auto* c : cc->getClips())
                    previouslySelected.addIfNotAlreadyThere (c);
            }

            collectionClips.remove (i);
        }

        // 2. The dragged ones keep their clips; only their ranges follow.
        for (auto* cc : collectionClips)
        {
            const auto held = cc->getClips();

            for (int i = held.size(); --i >= 0;)
                if (held.getUnchecked (i)->getTrack() == nullptr)
                    cc->removeClip (held.getUnchecked (i));

            if (! cc->getClips().isEmpty())
                cc->setRange (getUnionOfClipRanges (*cc, true, false).value_or (TimeRange()));
        }

        // 3. & 4. Every clip of the audio tracks inside, by start, less those held above.
        juce::Array<Clip*> clips;

        for (auto* at : getAllAudioSubTracks (true))
            for (auto* c : at->getClips())
                clips.add (c);

        std::sort (clips.begin(), clips.end(),
                   [] (Clip* a, Clip* b) { return a->getPosition().getStart() < b->getPosition().getStart(); });

        for (auto* cc : collectionClips)
            for (auto* c : cc->getClips())
                clips.removeAllInstancesOf (c);

        // 5. A clip that starts before the current group ends joins it.
        CollectionClip* current = nullptr;

        for (auto* c : clips)
        {
            const auto range = getGroupingRange (*c);

            if (range.getLength().inUnits() <= minGroupedLength)
                continue;

            if (current != nullptr
                && current->getRange().getEnd().inUnits() > range.getStart().inUnits() + minGroupedLength)
            {
                current->setRange ({ current->getRange().getStart(),
                                     std::max (current->getRange().getEnd(), range.getEnd()) });
                current->addClip (c);
            }
            else
            {
                current = collectionClips.add (new CollectionClip (*this));
                current->setRange (range);
                current->addClip (c);
            }
        }

        // 6. Whatever now holds a previously selected clip is selected again.
        if (! previouslySelected.isEmpty())
            for (auto* cc : collectionClips)
                for (auto* c : previouslySelected)
                    if (cc->containsClip (c))
                    {
                        sm.select (cc, true);
                        break;
                    }
    }

    void FolderTrack::setDirtyClips()
    {
        dirtyClips = true;

        if (auto* parent = dynamic_cast<FolderTrack*> (getParentTrack()))
            parent->setDirtyClips();
    }

    int FolderTrack::getFolderNumber() const
    {
        int number = 1;

        edit.visitAllTracksRecursive ([this, &number] (Track& t)
                                      {
                                          if (&t == this)
                                              return false;

                                          if (t.isFolderTrack())
                                              ++number;

                                          return true;
                                      });

        return number;
    }

    bool FolderTrack::isDefaultFolderName (const juce::String& name, const juce::String& kindWord)
    {
        // The untranslated prefix counts too, so that names made under another
        // language are still recognised.
        if (! (name.startsWith ("Folder ") || name.startsWith (TRANS (kindWord) + " ")))
            return false;

        return name.substring (6).trim().containsOnly ("0123456789");
    }

    bool FolderTrack::willAcceptPlugin (Plugin& p)
    {
        if (! canContainPlugin (&p))
            return false;

        if (p.getPluginType() == "text")
            return true;

        if (dynamic_cast<VCAPlugin*> (&p) != nullptr)
        {
            auto* existing = pluginList.findFirstVCAPlugin();
            return existing == nullptr || existing == &p;
        }

        if (! containsAnyProcessingPlugins())
            edit.engine.getUIBehaviour().showInfoMessage (TRANS ("Converted to submix track"));

        return true;
    }

    void FolderTrack::updatePluginPointers()
    {
        juce::ReferenceCountedObjectPtr<VCAPlugin> newVCA (pluginList.findFirstVCAPlugin());
        juce::ReferenceCountedObjectPtr<VolumeAndPanPlugin> newVolume (pluginList.findFirstVolumeAndPanPlugin());

        {
            const juce::SpinLock::ScopedLockType sl (pluginLock);
            std::swap (vcaPlugin, newVCA);
            std::swap (volumePlugin, newVolume);
        }

        // The old pointers are released here, outside the lock, so that a plugin's
        // destructor never runs while the audio thread is kept out.
    }

    float FolderTrack::getVcaDb (TimePosition time)
    {
        const juce::SpinLock::ScopedTryLockType sl (pluginLock);

        if (! sl.isLocked())
            return lastVcaDb.load (std::memory_order_relaxed);

        float db = 0.0f;

        if (auto* vca = vcaPlugin.get(); vca != nullptr && vca->isEnabled())
        {
            // Automation moves the fader, so it is brought to the asked time first
            // (a VCA without automation keeps its current position).
            vca->updateParametersAtTime (time);
            const auto position = vca->volParam->getCurrentValue();
            db = position > 0.0f ? 20.0f * std::log (position) + 6.0f : -100.0f;
        }

        lastVcaDb.store (db, std::memory_order_relaxed);
        return db;
    }

    TrackOutput* FolderTrack::getSubmixOutput() const
    {
        if (! containsAnyProcessingPlugins())
            return nullptr;

        for (auto* t : getAllSubTracks (true))
            if (auto* at = dynamic_cast<AudioTrack*> (t))
                return &at->getOutput();

        return nullptr;
    }

    VCAPlugin* FolderTrack::getVCAPlugin() const
    {
        const juce::SpinLock::ScopedLockType sl (pluginLock);
        return vcaPlugin.get();
    }

    VolumeAndPanPlugin* FolderTrack::getFolderVolumePlugin() const
    {
        const juce::SpinLock::ScopedLockType sl (pluginLock);
        return volumePlugin.get();
    }

    //==============================================================================
    void FolderTrack::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
    {
        Track::valueTreeChildAdded (parent, child);

        if (isPluginState (child))
            pluginPointerUpdater.updateAsync (0);
    }

    void FolderTrack::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
    {
        Track::valueTreeChildRemoved (parent, child, index);

        if (isPluginState (child))
            pluginPointerUpdater.updateAsync (0);
    }

    void FolderTrack::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
    {
        Track::valueTreeChildOrderChanged (parent, oldIndex, newIndex);

        if (isPluginState (parent.getChild (oldIndex)) || isPluginState (parent.getChild (newIndex)))
            pluginPointerUpdater.updateAsync (0);
    }
}
