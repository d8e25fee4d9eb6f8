#include "engine/model/edit/Edit.h"

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ContainerClip.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/ArrangerTrack.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/AutomationTrack.h"
#include "engine/model/tracks/ChordTrack.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/MarkerTrack.h"
#include "engine/model/tracks/MasterTrack.h"
#include "engine/model/tracks/TempoTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/model/tracks/TrackCompManager.h"
#include "engine/model/tracks/TrackItem.h"
#include "engine/model/tracks/TrackList.h"
#include "engine/playback/TransportControl.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"

// Making, finding, inserting, moving and deleting an edit's tracks.

namespace quellmark::engine
{
    void Edit::sortTopLevelChildren()
    {
        struct Comparator
        {
            int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
            {
                return TrackList::getTrackStateOrder (a) - TrackList::getTrackStateOrder (b);
            }
        };

        Comparator comparator;
        state.sort (comparator, nullptr, true);
    }

    void Edit::initialiseTracks()
    {
        if (trackCompManager == nullptr)
            trackCompManager = std::make_unique<TrackCompManager> (*this);

        trackCompManager->initialise (getOrCreateChild (IDs::TRACKCOMPS));
        sortTopLevelChildren();
        trackList = std::make_unique<TrackList> (*this, state);
        updateTrackStatuses();
    }

    void Edit::createFixedTracks()
    {
        if (getTempoTrack() == nullptr)
        {
            ensureNumberOfAudioTracks (getProjectItemID().getProjectID() != 0 ? 8 : 1);
            updateTrackStatuses();
        }

        ensureArrangerTrack();
        ensureTempoTrack();
        ensureMarkerTrack();
        ensureChordTrack();
        ensureMasterTrack();

        removeEmptyClips();
        sortTopLevelChildren();
        // A track's output may name a track that didn't exist yet when the track was
        // built, so every destination is worked out again now that all tracks exist.
        visitAllTracksRecursive ([] (Track& t)
                                 {
                                     if (auto at = dynamic_cast<AudioTrack*> (&t))
                                         at->getOutput().refreshDestination();

                                     return true;
                                 });

        visitAllTracksRecursive ([] (Track& t)
                                 {
                                     t.updateCachedParent();
                                     return true;
                                 });
    }

    void Edit::removeEmptyClips()
    {
        for (auto track : getClipTracks (*this))
        {
            const auto clips = track->getClips();

            for (auto clip : clips)
            {
                const auto position = clip->getPosition();

                if (position.getEnd() <= position.getStart())
                    clip->state.getParent().removeChild (clip->state, nullptr);
            }
        }
    }

    void Edit::ensureFixedTrack (const juce::Identifier& type, const juce::String& name, bool renameExisting)
    {
        Track* existing = nullptr;

        visitAllTracksRecursive ([&] (Track& t)
                                 {
                                     if (! t.state.hasType (type))
                                         return true;

                                     existing = &t;
                                     return false;
                                 });

        if (existing != nullptr)
        {
            if (renameExisting)
                existing->setName (name);

            return;
        }

        juce::ValueTree newState (type);
        newState.setProperty (IDs::name, name, nullptr);
        state.addChild (newState, 0, &undoManager);
    }

    void Edit::ensureArrangerTrack()    { ensureFixedTrack (IDs::ARRANGERTRACK, TRANS ("Arranger"), false); }
    void Edit::ensureTempoTrack()       { ensureFixedTrack (IDs::TEMPOTRACK, TRANS ("Global"), false); }
    void Edit::ensureMarkerTrack()      { ensureFixedTrack (IDs::MARKERTRACK, TRANS ("Marker"), true); }
    void Edit::ensureChordTrack()       { ensureFixedTrack (IDs::CHORDTRACK, TRANS ("Chord"), true); }
    void Edit::ensureMasterTrack()      { ensureFixedTrack (IDs::MASTERTRACK, TRANS ("Master"), true); }

    static int countTracks (const Edit& edit, bool audioTracksOnly)
    {
        int num = 0;

        edit.visitAllTracksRecursive ([&] (Track& t)
                                      {
                                          if (! audioTracksOnly || t.isAudioTrack())
                                              ++num;

                                          return true;
                                      });

        return num;
    }

    void Edit::ensureNumberOfAudioTracks (int minimumNumber)
    {
        while (countTracks (*this, true) < minimumNumber)
        {
            if (transportControl->isRecording())
                transportControl->stop (false, false);

            Track* lastTopLevel = nullptr;
            visitAllTracks ([&] (Track& t) { lastTopLevel = &t; return true; }, false);

            const TrackInsertPoint insertPoint ({}, lastTopLevel != nullptr ? lastTopLevel->itemID : EditItemID());

            // A refused insert (the track limit) would leave the count where it is for ever.
            if (insertNewAudioTrack (insertPoint, nullptr) == nullptr)
                return;
        }
    }

    //==============================================================================
    juce::ReferenceCountedObjectPtr<Track> Edit::insertTrack (TrackInsertPoint insertPoint, juce::ValueTree newState,
                                                              SelectionManager* selectionManager)
    {
        CRASH_TRACER
        jassert (newState.isValid() && ! newState.getParent().isValid());

        if (countTracks (*this, false) >= engine.getEngineBehaviour().getEditLimits().maxNumTracks)
            return {};

        auto parent = state;

        if (auto parentTrack = findTrackForID (*this, insertPoint.parentTrackID))
            parent = parentTrack->state;

        juce::ValueTree preceding;

        if (insertPoint.precedingTrackID.isValid())
            for (const auto& child : parent)
                if (EditItemID::fromID (child) == insertPoint.precedingTrackID)
                    preceding = child;

        parent.addChild (newState, parent.indexOf (preceding) + 1, &undoManager);

        juce::ReferenceCountedObjectPtr<Track> track (findTrackForState (*this, newState));

        if (track != nullptr)
        {
            engine.getUIBehaviour().newTrackCreated (*track);

            if (selectionManager != nullptr)
            {
                selectionManager->select (track.get(), true);
                selectionManager->keepSelectedObjectsOnScreen();
            }
        }

        return track;
    }

    template <typename TrackType>
    static juce::ReferenceCountedObjectPtr<TrackType> insertNewTrackOfType (Edit& edit, const juce::Identifier& type,
                                                                            TrackInsertPoint insertPoint, SelectionManager* sm,
                                                                            std::function<void (Track&)> addPlugins)
    {
        auto track = edit.insertTrack (insertPoint, juce::ValueTree (type), sm);

        if (track == nullptr)
            return {};

        if (addPlugins)
            addPlugins (*track);

        return dynamic_cast<TrackType*> (track.get());
    }

    juce::ReferenceCountedObjectPtr<AudioTrack> Edit::insertNewAudioTrack (TrackInsertPoint insertPoint, SelectionManager* sm)
    {
        return insertNewTrackOfType<AudioTrack> (*this, IDs::TRACK, insertPoint, sm,
                                                 [] (Track& t) { t.pluginList.addDefaultTrackPlugins (false); });
    }

    juce::ReferenceCountedObjectPtr<FolderTrack> Edit::insertNewFolderTrack (TrackInsertPoint insertPoint, SelectionManager* sm, bool asSubmix)
    {
        return insertNewTrackOfType<FolderTrack> (*this, IDs::FOLDERTRACK, insertPoint, sm,
                                                  [asSubmix] (Track& t) { t.pluginList.addDefaultTrackPlugins (! asSubmix); });
    }

    juce::ReferenceCountedObjectPtr<AutomationTrack> Edit::insertNewAutomationTrack (TrackInsertPoint insertPoint, SelectionManager* sm)
    {
        return insertNewTrackOfType<AutomationTrack> (*this, IDs::AUTOMATIONTRACK, insertPoint, sm, {});
    }

    void Edit::moveTrack (juce::ReferenceCountedObjectPtr<Track> track, TrackInsertPoint destination)
    {
        CRASH_TRACER

        if (track == nullptr)
            return;

        auto newParent = state;

        if (auto parentTrack = findTrackForID (*this, destination.parentTrackID))
            newParent = parentTrack->state;

        juce::ValueTree preceding;

        if (auto precedingTrack = findTrackForID (*this, destination.precedingTrackID))
            preceding = precedingTrack->state;

        auto trackState = track->state;
        auto currentParent = trackState.getParent();
        const auto currentIndex = currentParent.indexOf (trackState);
        const auto precedingIndex = preceding.isValid() ? newParent.indexOf (preceding) : 0;

        // A track can't become its own descendant.
        if (newParent == trackState || newParent.isAChildOf (trackState))
            return;

        if (currentParent != newParent)
        {
            if (currentParent.isValid())
                currentParent.removeChild (trackState, &undoManager);

            newParent.addChild (trackState, precedingIndex + 1, &undoManager);
        }
        else
        {
            const auto newIndex = precedingIndex >= currentIndex ? precedingIndex : precedingIndex + 1;

            if (currentIndex < 0 || newIndex < 0)
                return;

            if (newIndex != currentIndex)
                currentParent.moveChild (currentIndex, std::min (newIndex, currentParent.getNumChildren() - 1), &undoManager);
        }

        for (auto sm : getSelectionManagers())
            sm->keepSelectedObjectsOnScreen();
    }

    //==============================================================================
    void Edit::visitAllTracksRecursive (const std::function<bool (Track&)>& visitor) const
    {
        if (trackList != nullptr)
            trackList->visitAllRecursive (visitor);
    }

    void Edit::visitAllTracks (const std::function<bool (Track&)>& visitor, bool recursive) const
    {
        if (trackList == nullptr)
            return;

        if (recursive)
            trackList->visitAllRecursive (visitor);
        else
            trackList->visitAllTopLevel (visitor);
    }

    void Edit::visitAllTrackItems (const std::function<bool (TrackItem&)>& visitor) const
    {
        visitAllTracksRecursive ([&] (Track& t)
                                 {
                                     for (int i = 0; i < t.getNumTrackItems(); ++i)
                                         if (auto item = t.getTrackItem (i))
                                             if (! visitor (*item))
                                                 return false;

                                     for (auto container : getContainerClips (t))
                                         for (auto clip : getClipsInside (*container))
                                             if (! visitor (*clip))
                                                 return false;

                                     return true;
                                 });
    }

    template <typename TrackType>
    static TrackType* findFirstTrackOfKind (const Edit& edit, bool (Track::*isKind)() const)
    {
        TrackType* result = nullptr;

        edit.visitAllTracksRecursive ([&] (Track& t)
                                      {
                                          if (! (t.*isKind)())
                                              return true;

                                          result = dynamic_cast<TrackType*> (&t);
                                          return false;
                                      });

        return result;
    }

    MasterTrack* Edit::getMasterTrack() const       { return findFirstTrackOfKind<MasterTrack> (*this, &Track::isMasterTrack); }
    TempoTrack* Edit::getTempoTrack() const         { return findFirstTrackOfKind<TempoTrack> (*this, &Track::isTempoTrack); }
    MarkerTrack* Edit::getMarkerTrack() const       { return findFirstTrackOfKind<MarkerTrack> (*this, &Track::isMarkerTrack); }
    ChordTrack* Edit::getChordTrack() const         { return findFirstTrackOfKind<ChordTrack> (*this, &Track::isChordTrack); }
    ArrangerTrack* Edit::getArrangerTrack() const   { return findFirstTrackOfKind<ArrangerTrack> (*this, &Track::isArrangerTrack); }

    static bool anyTrackAnswers (const Edit& edit, const std::function<bool (Track&)>& question)
    {
        bool found = false;

        edit.visitAllTracksRecursive ([&] (Track& t)
                                      {
                                          found = question (t);
                                          return ! found;
                                      });

        return found;
    }

    bool Edit::areAnyTracksMuted() const            { return anyTrackAnswers (*this, [] (Track& t) { return t.isMuted (true); }); }
    bool Edit::areAnyTracksSolo() const             { return anyTrackAnswers (*this, [] (Track& t) { return t.isSolo (true); }); }
    bool Edit::areAnyTracksSoloIsolate() const      { return anyTrackAnswers (*this, [] (Track& t) { return t.isSoloIsolate (true); }); }

    juce::Array<SelectionManager*> Edit::getSelectionManagers() const
    {
        juce::Array<SelectionManager*> managers;

        // No manager can work on an edit that is still being built, and a loading
        // thread must not walk the message thread's list of managers.
        if (isStillLoading())
            return managers;

        for (auto sm : SelectionManager::getAllSelectionManagers())
            if (sm->getEdit() == this)
                managers.add (sm);

        return managers;
    }

    void Edit::updateTrackStatuses()
    {
        CRASH_TRACER

        visitAllTracksRecursive ([] (Track& t)
                                 {
                                     t.resetDefaultName();
                                     return true;
                                 });

        updateMuteSoloStatuses();

        for (auto sm : getSelectionManagers())
            sm->refreshPropertyPanel();
    }

    void Edit::updateMuteSoloStatuses()
    {
        const bool anySolo = areAnyTracksSolo();

        visitAllTracksRecursive ([anySolo] (Track& t)
                                 {
                                     t.cachedIsAudible.exchange (t.isAudible (anySolo));
                                     return true;
                                 });
    }

    //==============================================================================
    juce::ReferenceCountedObjectPtr<Track> Edit::createTrack (const juce::ValueTree& v)
    {
        CRASH_TRACER

        juce::ReferenceCountedObjectPtr<Track> track;

        if (v.hasType (IDs::TRACK))                 track = new AudioTrack (*this, v);
        else if (v.hasType (IDs::FOLDERTRACK))      track = new FolderTrack (*this, v);
        else if (v.hasType (IDs::AUTOMATIONTRACK))  track = new AutomationTrack (*this, v);
        else if (v.hasType (IDs::MARKERTRACK))      track = new MarkerTrack (*this, v);
        else if (v.hasType (IDs::TEMPOTRACK))       track = new TempoTrack (*this, v);
        else if (v.hasType (IDs::CHORDTRACK))       track = new ChordTrack (*this, v);
        else if (v.hasType (IDs::ARRANGERTRACK))    track = new ArrangerTrack (*this, v);
        else if (v.hasType (IDs::MASTERTRACK))      track = new MasterTrack (*this, v);

        if (track != nullptr)
            track->initialise();

        return track;
    }

    juce::ReferenceCountedObjectPtr<Track> Edit::createTrackObject (const juce::ValueTree& v)
    {
        auto trackState = v;
        const bool needsNewID = trackCache.find (EditItemID::fromID (trackState)) != nullptr;

        if (needsNewID)
            createNewItemID().writeID (trackState, nullptr);

        auto track = createTrack (trackState);

        if (track != nullptr && needsNewID)
            track->resetDefaultName();

        return track;
    }

    void Edit::scheduleTrackStatusUpdate()
    {
        if (isBeingDestroyed || isStillLoading() || trackStatusUpdatePending.exchange (true))
            return;

        juce::MessageManager::callAsync ([weakEdit = juce::WeakReference<Edit> (this)]
                                         {
                                             if (auto* e = weakEdit.get())
                                             {
                                                 e->trackStatusUpdatePending = false;
                                                 e->updateTrackStatuses();
                                             }
                                         });
    }

    void Edit::deleteTrack (Track* track)
    {
        CRASH_TRACER

        if (track == nullptr || ! getAllTracks (*this).contains (track))
            return;

        juce::ReferenceCountedObjectPtr<Track> keepAlive (track);

        SelectionManager::deselectFromAllManagers (track);
        track->setFrozen (false, Track::FreezeType::individualFreeze);

        for (auto sm : getSelectionManagers())
            sm->deselectAll();

        if (auto audioTrack = dynamic_cast<AudioTrack*> (track))
            visitAllTracksRecursive ([audioTrack] (Track& t)
                                     {
                                         if (auto other = dynamic_cast<AudioTrack*> (&t))
                                             other->setTrackToGhost (audioTrack, false);

                                         return true;
                                     });

        auto trackState = track->state;

        if (auto parent = trackState.getParent(); parent.isValid())
            parent.removeChild (trackState, &undoManager);
    }

    void Edit::sendTempoChangeToClips() const
    {
        visitAllTracksRecursive ([] (Track& t)
                                 {
                                     if (auto* clipTrack = dynamic_cast<ClipTrack*> (&t))
                                         for (auto* clip : clipTrack->getClips())
                                             clip->tempoOrPitchChanged();

                                     return true;
                                 });
    }
}
