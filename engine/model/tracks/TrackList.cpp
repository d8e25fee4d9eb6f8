#include "engine/model/tracks/TrackList.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

namespace quellmark::engine
{
    TrackList::TrackList (Edit& e, const juce::ValueTree& parentState)
        : ValueTreeObjectList<Track> (parentState),
          edit (e)
    {
        isBuilding = true;
        rebuildObjects();
        isBuilding = false;
    }

    TrackList::~TrackList()
    {
        freeObjects();
        cancelPendingUpdate();
    }

    //==============================================================================
    bool TrackList::isTrackState (const juce::ValueTree& v)
    {
        return v.hasType (IDs::TRACK)
            || v.hasType (IDs::FOLDERTRACK)
            || v.hasType (IDs::AUTOMATIONTRACK)
            || isFixedTrackState (v);
    }

    bool TrackList::isFixedTrackState (const juce::ValueTree& v)
    {
        return v.hasType (IDs::MARKERTRACK)
            || v.hasType (IDs::TEMPOTRACK)
            || v.hasType (IDs::CHORDTRACK)
            || v.hasType (IDs::ARRANGERTRACK)
            || v.hasType (IDs::MASTERTRACK)
            || (v.hasType (IDs::AUTOMATIONTRACK) && v.getParent().hasType (IDs::MASTERTRACK));
    }

    int TrackList::getTrackStateOrder (const juce::ValueTree& v)
    {
        if (v.hasType (IDs::ARRANGERTRACK))   return 1;
        if (v.hasType (IDs::CHORDTRACK))      return 2;
        if (v.hasType (IDs::MARKERTRACK))     return 3;
        if (v.hasType (IDs::TEMPOTRACK))      return 4;
        if (v.hasType (IDs::MASTERTRACK))     return 5;
        if (isTrackState (v))                 return 6;

        return 0;
    }

    //==============================================================================
    bool TrackList::visitAllRecursive (const std::function<bool (Track&)>& visitor) const
    {
        for (auto* t : objects)
        {
            if (! visitor (*t))
                return false;

            if (auto* subTracks = t->getSubTrackList())
                if (! subTracks->visitAllRecursive (visitor))
                    return false;
        }

        return true;
    }

    bool TrackList::visitAllTopLevel (const std::function<bool (Track&)>& visitor) const
    {
        for (auto* t : objects)
            if (! visitor (*t))
                return false;

        return true;
    }

    //==============================================================================
    bool TrackList::isSuitableType (const juce::ValueTree& v) const
    {
        return isTrackState (v);
    }

    Track* TrackList::createNewObject (const juce::ValueTree& v)
    {
        const bool mayReuse = ! (isBuilding && edit.isStillLoading());
        auto* existing = edit.trackCache.find (EditItemID::fromID (v));

        // A state that moved here from another list keeps its live track. Only the
        // very same state node may take it over: a copy that carries the id of a live
        // track gets a track of its own, under a new id.
        if (mayReuse && existing != nullptr && existing->state == v)
        {
            existing->incReferenceCount();
            edit.scheduleTrackStatusUpdate();
            return existing;
        }

        auto track = (isBuilding || existing != nullptr) ? edit.createTrackObject (v)
                                                         : edit.createTrack (v);

        if (track == nullptr)
            return nullptr;

        track->incReferenceCount();
        edit.scheduleTrackStatusUpdate();
        return track.get();
    }

    void TrackList::deleteObject (Track* t)
    {
        jassert (t != nullptr);
        t->decReferenceCount();
        edit.scheduleTrackStatusUpdate();
    }

    void TrackList::newObjectAdded (Track* t)
    {
        if (edit.isStillLoading())
            return;

        triggerAsyncUpdate();

        t->refreshCurrentAutoParam();

        for (auto* sub : t->getAllSubTracks (true))
            sub->refreshCurrentAutoParam();
    }

    void TrackList::objectRemoved (Track*)
    {
    }

    void TrackList::objectOrderChanged()
    {
        edit.scheduleTrackStatusUpdate();
    }

    //==============================================================================
    namespace
    {
        struct TrackStateOrderComparator
        {
            static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
            {
                return TrackList::getTrackStateOrder (a) - TrackList::getTrackStateOrder (b);
            }
        };
    }

    void TrackList::handleAsyncUpdate()
    {
        if (edit.isStillLoading())
            return;

        // Always the edit's own top level, whichever list asked for it.
        TrackStateOrderComparator comparator;
        edit.state.sort (comparator, &edit.getUndoManager(), true);
    }
}
