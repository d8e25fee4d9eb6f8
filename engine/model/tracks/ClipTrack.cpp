#include "engine/model/tracks/ClipTrack.h"

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/CollectionClip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"

#include <algorithm>

namespace quellmark::engine
{
    namespace
    {
        void selectAndShow (Clip* clip, SelectionManager* sm)
        {
            if (clip == nullptr || sm == nullptr)
                return;

            sm->select (clip);
            sm->keepSelectedObjectsOnScreen();
        }
    }

    //==============================================================================
    ClipTrack::ClipTrack (Edit& e, const juce::ValueTree& v, double defaultHeight, double minHeight, double maxHeight)
        : Track (e, v, defaultHeight, minHeight, maxHeight)
    {
        collectionClipList = std::make_unique<CollectionClipList> (*this);
    }

    ClipTrack::~ClipTrack()
    {
        notifyListenersOfDeletion();
        trackItems.clear();
        collectionClipList.reset();
    }

    //==============================================================================
    void ClipTrack::initialise()
    {
        initialiseClipOwner (edit, state);
        Track::initialise();
    }

    void ClipTrack::flushStateToValueTree()
    {
        Track::flushStateToValueTree();

        for (auto* c : getClips())
            c->flushStateToValueTree();
    }

    Clip* ClipTrack::findClipForID (EditItemID id) const
    {
        for (auto* c : getClips())
            if (c->itemID == id)
                return c;

        return nullptr;
    }

    //==============================================================================
    void ClipTrack::refreshTrackItems()
    {
        if (! trackItemsDirty)
            return;

        trackItemsDirty = false;
        trackItems.clearQuick();

        for (auto* c : getClips())
            trackItems.add (c);

        for (auto* cc : collectionClipList->collectionClips)
            trackItems.add (cc);

        std::stable_sort (trackItems.begin(), trackItems.end(),
                          [] (TrackItem* a, TrackItem* b) { return a->getPosition().getStart() < b->getPosition().getStart(); });
    }

    int ClipTrack::getNumTrackItems()
    {
        refreshTrackItems();
        return trackItems.size();
    }

    TrackItem* ClipTrack::getTrackItem (int index)
    {
        refreshTrackItems();
        return trackItems[index];
    }

    int ClipTrack::indexOfTrackItem (TrackItem* item)
    {
        refreshTrackItems();
        return trackItems.indexOf (item);
    }

    int ClipTrack::getIndexOfNextTrackItemAt (TimePosition time)
    {
        refreshTrackItems();
        return findIndexOfNextItemAt (trackItems, time);
    }

    TrackItem* ClipTrack::getNextTrackItemAt (TimePosition time)
    {
        return getTrackItem (getIndexOfNextTrackItemAt (time));
    }

    //==============================================================================
    void ClipTrack::insertSpaceIntoTrack (TimePosition time, TimeDuration amount)
    {
        CRASH_TRACER

        Track::insertSpaceIntoTrack (time, amount);

        const auto clips = getClips();
        int firstToMove = clips.size();

        // The clips count as ordered by time: the walk back stops at the first clip
        // whose middle lies before the insertion point.
        for (int i = clips.size(); --i >= 0;)
        {
            if (time > clips.getUnchecked (i)->getPosition().time.getCentre())
                break;

            firstToMove = i;
        }

        for (int i = firstToMove; i < clips.size(); ++i)
        {
            auto* clip = clips.getUnchecked (i);
            const auto pos = clip->getPosition();

            const auto newStart = juce::jlimit (0.0, Edit::maximumLengthSeconds, (pos.getStart() + amount).inUnits());
            const auto shift = TimePosition::fromUnits (newStart) - pos.getStart();

            clip->setPosition ({ TimeRange (pos.getStart() + shift, pos.getEnd() + shift), pos.getOffset() });
        }
    }

    //==============================================================================
    bool ClipTrack::containsPlugin (const Plugin* plugin) const
    {
        if (pluginList.contains (plugin))
            return true;

        for (auto* c : getClips())
            if (c->getAllPlugins().contains (const_cast<Plugin*> (plugin)))
                return true;

        return false;
    }

    Plugin::Array ClipTrack::getAllPlugins() const
    {
        auto plugins = Track::getAllPlugins();

        for (auto* c : getClips())
        {
            plugins.addArray (c->getAllPlugins());

            // Container clips hold clips of their own
            if (auto* container = dynamic_cast<ClipOwner*> (c))
                for (auto* inner : container->getClips())
                    plugins.addArray (inner->getAllPlugins());
        }

        return plugins;
    }

    void ClipTrack::sendMirrorUpdateToAllPlugins (Plugin& changedPlugin) const
    {
        Track::sendMirrorUpdateToAllPlugins (changedPlugin);

        for (auto* c : getClips())
            c->sendMirrorUpdateToAllPlugins (changedPlugin);
    }

    //==============================================================================
    bool ClipTrack::addClip (Clip* clip)
    {
        CRASH_TRACER

        if (clip == nullptr)
            return false;

        if (getClips().size() >= edit.engine.getEngineBehaviour().getEditLimits().maxClipsInTrack)
        {
            edit.engine.getUIBehaviour().showInfoMessage (TRANS ("Can't add any more clips to this track!"));
            return false;
        }

        auto* um = &edit.getUndoManager();
        auto clipState = clip->state;

        if (auto oldParent = clipState.getParent(); oldParent.isValid())
            oldParent.removeChild (clipState, um);

        state.appendChild (clipState, um);
        changed();
        return true;
    }

    Clip* ClipTrack::insertClipWithState (juce::ValueTree clipState)
    {
        return quellmark::engine::insertClipWithState (*this, clipState);
    }

    Clip* ClipTrack::insertNewClip (TrackItem::Type type, const juce::String& clipName, ClipPosition position, SelectionManager* sm)
    {
        auto* clip = quellmark::engine::insertClipWithState (*this, {}, clipName, type, position, DeleteExistingClips::no);
        selectAndShow (clip, sm);
        return clip;
    }

    Clip* ClipTrack::insertNewClip (TrackItem::Type type, TimeRange range, SelectionManager* sm)
    {
        return insertNewClip (type, TrackItem::newItemNameFor (type), { range, {} }, sm);
    }

    MidiClip* ClipTrack::insertMIDIClip (TimeRange range, SelectionManager* sm)
    {
        auto* clip = quellmark::engine::insertMIDIClip (*this, TRANS ("New MIDI Clip"), range);
        selectAndShow (clip, sm);
        return clip;
    }

    void ClipTrack::addCollectionClip (CollectionClip* collection)
    {
        if (collection == nullptr)
            return;

        auto& list = collectionClipList->collectionClips;

        if (auto* first = collection->getClips().getFirst().get())
            for (int i = list.size(); --i >= 0;)
                if (list.getUnchecked (i)->containsClip (first))
                    list.remove (i);

        list.add (collection);
        trackItemsDirty = true;
    }

    juce::Array<TimePosition> ClipTrack::findAllTimesOfInterest()
    {
        juce::Array<TimePosition> times;

        for (auto* c : getClips())
            times.addArray (c->getInterestingTimes());

        std::sort (times.begin(), times.end());
        return times;
    }

    //==============================================================================
    void ClipTrack::addToCollectionClip (Clip& clip)
    {
        if (! clip.isGrouped())
            return;

        auto* collection = collectionClipList->findOrCreateCollectionClip (clip.getGroupID());

        if (! collection->isDragging())
            collection->addClip (&clip);

        collection->updateRange();
        trackItemsDirty = true;
    }

    void ClipTrack::clipCreated (Clip& clip)
    {
        addToCollectionClip (clip);
        trackItemsDirty = true;
    }

    void ClipTrack::clipAddedOrRemoved()
    {
        changed();
        setFrozen (false, FreezeType::groupFreeze);
        trackItemsDirty = true;
    }

    void ClipTrack::clipOrderChanged()
    {
        clipAddedOrRemoved();
    }

    void ClipTrack::clipPositionChanged()
    {
        trackItemsDirty = true;
    }

    //==============================================================================
    ClipTrack::CollectionClipList::CollectionClipList (ClipTrack& owner)
        : clipTrack (owner), state (owner.state)
    {
        state.addListener (this);
    }

    ClipTrack::CollectionClipList::~CollectionClipList()
    {
        state.removeListener (this);
    }

    CollectionClip* ClipTrack::CollectionClipList::findCollectionClip (EditItemID groupID) const
    {
        for (auto* cc : collectionClips)
            if (cc->getGroupID() == groupID)
                return cc;

        return nullptr;
    }

    CollectionClip* ClipTrack::CollectionClipList::findOrCreateCollectionClip (EditItemID groupID)
    {
        if (auto* existing = findCollectionClip (groupID))
            return existing;

        auto* cc = collectionClips.add (new CollectionClip (clipTrack));
        cc->setGroupID (groupID);
        clipTrack.trackItemsDirty = true;
        return cc;
    }

    CollectionClip* ClipTrack::CollectionClipList::findCollectionClipHolding (const Clip& clip) const
    {
        for (auto* cc : collectionClips)
            if (cc->containsClip (&clip))
                return cc;

        return nullptr;
    }

    void ClipTrack::CollectionClipList::removeFromCollectionClips (Clip& clip)
    {
        for (int i = collectionClips.size(); --i >= 0;)
        {
            auto* cc = collectionClips.getUnchecked (i).get();

            if (! cc->containsClip (&clip))
                continue;

            cc->removeClip (&clip);

            if (cc->getClips().isEmpty())
                collectionClips.remove (i);
            else
                cc->updateRange();
        }

        clipTrack.trackItemsDirty = true;
    }

    void ClipTrack::CollectionClipList::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
    {
        if (! (Clip::isClipState (v) && v.isAChildOf (state)))
            return;

        if (property == IDs::groupID)
        {
            auto* clip = clipTrack.findClipForID (EditItemID::fromID (v));

            if (clip == nullptr)
                return;

            removeFromCollectionClips (*clip);

            if (clip->isGrouped())
            {
                clipTrack.addToCollectionClip (*clip);
                SelectionManager::deselectFromAllManagers (clip);
            }
        }
        else if (property == IDs::start || property == IDs::length)
        {
            auto* clip = clipTrack.findClipForID (EditItemID::fromID (v));

            if (clip != nullptr && clip->isGrouped())
            {
                if (auto* cc = findCollectionClip (clip->getGroupID()))
                {
                    cc->updateRange();
                    clipTrack.trackItemsDirty = true;
                }
            }
        }
    }

    void ClipTrack::CollectionClipList::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
    {
        if (! (Clip::isClipState (child) && child.isAChildOf (state)))
            return;

        if (auto* clip = clipTrack.findClipForID (EditItemID::fromID (child)))
            clipTrack.addToCollectionClip (*clip);
    }

    void ClipTrack::CollectionClipList::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
    {
        if (! (Clip::isClipState (child) && (parent == state || parent.isAChildOf (state))))
            return;

        const auto removedID = EditItemID::fromID (child);

        for (int i = 0; i < collectionClips.size(); ++i)
        {
            auto* cc = collectionClips.getUnchecked (i).get();

            if (cc->isDragging())
                continue;

            Clip* held = nullptr;

            for (auto* c : cc->getClips())
                if (c->itemID == removedID)
                    held = c;

            if (held == nullptr)
                continue;

            cc->removeClip (held);
            clipTrack.trackItemsDirty = true;

            if (cc->getClips().isEmpty())
            {
                collectionClips.remove (i);
                return;
            }

            cc->updateRange();
        }
    }
}
