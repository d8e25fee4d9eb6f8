#include "engine/model/edit/Edit.h"

#include "engine/control_surfaces/ExternalControllerManager.h"
#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/automation/MacroParameter.h"
#include "engine/model/edit/ActiveEditList.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ContainerClip.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/ArrangerTrack.h"
#include "engine/model/tracks/AutomationTrack.h"
#include "engine/model/tracks/ChordTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/MarkerTrack.h"
#include "engine/model/tracks/MasterTrack.h"
#include "engine/model/tracks/TempoTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/model/tracks/TrackItem.h"
#include "engine/model/tracks/TrackList.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/PluginList.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/Identifiers.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/AudioUtilities.h"
#include "engine/utilities/RunOnMessageThread.h"

#include <cmath>
#include <limits>

namespace quellmark::engine
{
    /** Sets the edit's changed flag on every change of its state. */
    struct Edit::ChangeWatcher  : private juce::ValueTree::Listener
    {
        explicit ChangeWatcher (Edit& e)  : edit (e), state (e.state)     { state.addListener (this); }
        ~ChangeWatcher() override                                           { state.removeListener (this); }

    private:
        void changed()                                                      { edit.changedSinceSaved = true; }

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override     { changed(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override                 { changed(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override          { changed(); }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override                  { changed(); }

        Edit& edit;
        juce::ValueTree state;
    };

    //==============================================================================
    // The fader law's positions of -3 dB and 0 dB.
    static const float minusThreeDbPosition = (float) std::exp (-0.45);
    static const float zeroDbPosition = (float) std::exp (-0.3);

    //==============================================================================
    struct Edit::GlobalMacros  : public MacroParameterElement
    {
        explicit GlobalMacros (Edit& e)  : MacroParameterElement (e, e.state) {}
    };

    //==============================================================================
    /** Clips by "linkID", rebuilt on the next request after any change of clips or
        link ids. Message thread. */
    struct Edit::LinkedClipIndex  : private juce::ValueTree::Listener
    {
        explicit LinkedClipIndex (Edit& e)  : edit (e)      { edit.state.addListener (this); }
        ~LinkedClipIndex() override                         { edit.state.removeListener (this); }

        juce::Array<Clip*> getClips (const juce::String& linkID)
        {
            if (isStale)
            {
                clips.clear();
                edit.visitAllTracksRecursive ([this] (Track& t)
                                              {
                                                  if (auto clipTrack = dynamic_cast<ClipTrack*> (&t))
                                                      for (auto clip : clipTrack->getClips())
                                                          if (auto id = clip->getLinkID(); id.isNotEmpty())
                                                              clips[id].add (clip);

                                                  return true;
                                              });
                isStale = false;
            }

            return clips[linkID];
        }

    private:
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property == IDs::linkID)
                isStale = true;
        }

        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override          { isStale = true; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override   { isStale = true; }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override           { isStale = true; }

        Edit& edit;
        std::map<juce::String, juce::Array<Clip*>> clips;
        bool isStale = true;
    };

    juce::Array<Clip*> Edit::getClipsWithLinkID (const juce::String& linkID)
    {
        return linkedClipIndex != nullptr ? linkedClipIndex->getClips (linkID) : juce::Array<Clip*>();
    }

    //==============================================================================
    static ProjectItemID readProjectItemID (const juce::ValueTree& state)
    {
        return ProjectItemID::fromString (state[IDs::projectID].toString());
    }

    static Edit::Options makeOptions (Engine& engine, juce::ValueTree state, Edit::Role role,
                                      Edit::LoadProgress* loadProgress, int undoLevels)
    {
        Edit::Options options { engine, state };
        options.projectItemID = readProjectItemID (state);
        options.role = role;
        options.loadProgress = loadProgress;
        options.undoLevels = undoLevels;
        return options;
    }

    static Edit::Options makeOptions (const Edit::CreationOptions& creation)
    {
        Edit::Options options { creation.engine, creation.editState };
        options.projectItemID = creation.editProjectItemID;
        options.role = (Edit::Role) creation.role;
        options.loadProgress = creation.loadContext;
        options.undoLevels = creation.undoLevels;
        options.editFileGetter = creation.editFileGetter;
        options.sourcePathResolver = creation.pathResolver;
        return options;
    }

    std::unique_ptr<Edit> Edit::createEdit (CreationOptions options)
    {
        return std::make_unique<Edit> (options);
    }

    Edit::Edit (const CreationOptions& options)
        : Edit (makeOptions (options))
    {
    }

    Edit::Edit (Engine& e, juce::ValueTree v, Role r, LoadProgress* progress, int undoLevels)
        : Edit (makeOptions (e, v, r, progress, undoLevels))
    {
    }

    Edit::Edit (const Options& options)
        : engine (options.engine),
          state (options.state),
          tempoSequence (std::make_unique<TempoSequence> (*this)),
          pitchSequence (std::make_unique<PitchSequence> (*this)),
          projectItemID (options.projectItemID),
          loadProgress (options.loadProgress),
          role (options.role)
    {
        CRASH_TRACER
        jassert (state.hasType (IDs::EDIT));

        editFileGetter = options.editFileGetter;
        sourcePathResolver = options.sourcePathResolver;

        if (! editFileGetter)
            editFileGetter = [this] { return getProjectItemFile(); };

        if (! sourcePathResolver)
            sourcePathResolver = [this] (const juce::String& path) { return resolveAgainstEditFile (path); };

        linkedClipIndex = std::make_unique<LinkedClipIndex> (*this);
        pluginCache = std::make_unique<PluginCache> (*this);
        transportControl = std::make_unique<TransportControl> (*this, getOrCreateChild (IDs::TRANSPORT));

        // TODO: the mirrored-plugin timer, automation record manager, marker manager,
        // plugin change timer, frozen-track callback, parameter change handler, parameter
        // control mappings, rack types and track comp manager join here once they exist.
        getOrCreateChild (IDs::MARKERTRACK);
        masterPluginList = std::make_unique<PluginList> (*this);

        const auto maxUnits = juce::jlimit<juce::int64> (1, std::numeric_limits<int>::max(), 1000 * (juce::int64) options.undoLevels);
        undoManager.setMaxNumberOfStoredUnits ((int) maxUnits, std::max (1, options.undoLevels));

        initialise();

        // TODO: the undo-transaction timer, registered with the undo manager from the
        // message thread, once change tracking exists.

        if (loadProgress != nullptr && ! loadProgress->cancelRequested.load())
            loadProgress->completed = true;

        loadProgress = nullptr;

        if (getProjectItemID().getProjectID() != 0)
            juce::Logger::writeToLog ("Loaded edit: " + getName());

        engine.getActiveEdits().addEdit (*this);
        isFullyConstructed = true;

        // Changes made while building don't count as changes of the edit.
        changeWatcher = std::make_unique<ChangeWatcher> (*this);
    }

    Edit::~Edit()
    {
        CRASH_TRACER
        isBeingDestroyed = true;
        changeWatcher.reset();

        // TODO: close the windows of the cached plugins and of Melodyne readers, once
        // plugin windows exist.
        engine.getActiveEdits().removeEdit (*this);
        masterReference.clear();
        linkedClipIndex.reset();

        stopTimer();
        transportControl->releasePlaybackContext();
        // TODO: cancel proxy-generating jobs; delete the changed-plugin list, the input
        // devices and the tree watcher, once they exist.

        notifyListenersOfDeletion();

        auto& controllers = engine.getExternalControllerManager();

        if (controllers.getCurrentEdit() == this)
            controllers.setCurrentEdit (nullptr, nullptr);

        undoManager.clearUndoHistory();
        // TODO: have every rack type close its windows, once racks exist.

        globalMacros.reset();
        masterVolumePlugin = nullptr;
        masterPluginList->releaseObjects();
        masterPluginList.reset();
        trackList.reset();
        pitchSequence.reset();
        tempoSequence.reset();
        pluginCache.reset();
    }

    //==============================================================================
    juce::ValueTree Edit::getOrCreateChild (const juce::Identifier& type)
    {
        return state.getOrCreateChildWithName (type, nullptr);
    }

    void Edit::initialise()
    {
        CRASH_TRACER

        if (loadProgress != nullptr)
            loadProgress->progress = 0.0f;

        // TODO: create the tree watcher that tracks changes, and forget the cached
        // temporary folder, once both exist.
        isLoadInProgress = true;

        if (! state.hasProperty (IDs::creationTime))
            state.setProperty (IDs::creationTime, juce::Time::currentTimeMillis(), nullptr);

        lastSignificantChange.referTo (state, IDs::lastSignificantChange, nullptr,
                                       juce::String::toHexString (juce::Time::currentTimeMillis()));

        globalMacros = std::make_unique<GlobalMacros> (*this);

        initialiseTempoAndPitch();
        initialiseTransportSettings();
        initialiseVideo();
        automapState = getOrCreateChild (IDs::AUTOMAPXML);
        initialiseClickTrack();
        initialiseMetadata();
        initialiseMasterVolume();

        getOrCreateChild (IDs::RACKS);         // TODO: bind the rack types here
        masterPluginList->initialise (getOrCreateChild (IDs::MASTERPLUGINS));
        auxBusNamesState = getOrCreateChild (IDs::AUXBUSNAMES);
        inputDevicesState = getOrCreateChild (IDs::INPUTDEVICES);
        // TODO: create the edit's input devices over this tree and register them with the
        // device manager on the message thread.

        initialiseTracks();

        if (loadProgress != nullptr)
            loadProgress->progress = 1.0f;

        createFixedTracks();

        getOrCreateChild (IDs::ARADOCUMENT);    // TODO: the ARA document holder
        updateMuteSoloStatuses();
        // TODO: read the frozen tracks' files.
        getLength();

        visitAllTracksRecursive ([] (Track& t)
                                 {
                                     t.cancelPendingChange();
                                     return true;
                                 });

        controllerMappingsState = getOrCreateChild (IDs::CONTROLLERMAPPINGS);
        // TODO: load the parameter control mappings from it, and purge orphaned freeze
        // and proxy files of this edit.

        runOnMessageThreadAndWait ([this] { loadFinished(); });

        cancelPendingChange();
        // TODO: start the change-resetter timer, and let an Automap surface load its state
        // unless the edit never plays live.
        undoManager.clearUndoHistory();
    }

    void Edit::initialiseTempoAndPitch()
    {
        getOrCreateChild (IDs::PITCHSEQUENCE);

        const bool hadTempoSequence = state.getChildWithName (IDs::TEMPOSEQUENCE).isValid();
        tempoSequence->attachState (getOrCreateChild (IDs::TEMPOSEQUENCE));
        pitchSequence->initialise();
        juce::ignoreUnused (hadTempoSequence);  // TODO: convert older time-signature settings when it was missing
    }

    void Edit::initialiseTransportSettings()
    {
        timecodeFormat.referTo (state, IDs::timecodeFormat, nullptr, "beats");

        auto transport = getOrCreateChild (IDs::TRANSPORT);
        recordPunchInOut.referTo (transport, IDs::recordPunchInOut, nullptr, false);
        endToEnd.referTo (transport, IDs::endToEnd, nullptr, true);
        midiTimecodeOffset.referTo (transport, IDs::midiTimecodeOffset, nullptr, TimeDuration());
        midiTimecodeEnabled.referTo (transport, IDs::midiTimecodeEnabled, nullptr, false);
        midiTimecodeIgnoringHours.referTo (transport, IDs::midiTimecodeIgnoringHours, nullptr, false);
        midiTimecodeSourceDevice.referTo (transport, IDs::midiTimecodeSourceDevice, nullptr);
        midiMachineControlSourceDevice.referTo (transport, IDs::midiMachineControlSourceDevice, nullptr);
        midiMachineControlDestDevice.referTo (transport, IDs::midiMachineControlDestDevice, nullptr);
    }

    void Edit::initialiseVideo()
    {
        auto video = getOrCreateChild (IDs::VIDEO);
        videoOffset.referTo (video, IDs::videoOffset, &undoManager, TimeDuration());
        videoMuted.referTo (video, IDs::videoMuted, nullptr, false);
        videoSource.referTo (video, IDs::videoSource, nullptr);
        // TODO: convert older video settings when there is no videoSource.
    }

    void Edit::initialiseClickTrack()
    {
        auto click = getOrCreateChild (IDs::CLICKTRACK);

        if (! click.hasProperty (IDs::level))
            click.setProperty (IDs::level,
                               (float) engine.getPropertyStorage().getSetting (SettingID::lastClickTrackLevel, 0.6),
                               nullptr);

        clickTrackGain.referTo (click, IDs::level, nullptr);
        clickTrackEnabled.referTo (click, IDs::active, nullptr, false);
        clickTrackEmphasiseBars.referTo (click, IDs::emphasiseBars, nullptr, false);
        clickTrackRecordingOnly.referTo (click, IDs::onlyRecording, nullptr, false);
        clickTrackDevice.referTo (click, IDs::outputDevice, nullptr);
    }

    void Edit::initialiseMetadata()
    {
        auto metadata = getOrCreateChild (IDs::ID3VORBISMETADATA);

        if (metadata.getNumProperties() == 0)
        {
            metadata.setProperty (IDs::trackNumber, 1, nullptr);
            metadata.setProperty (IDs::date, juce::Time::getCurrentTime().getYear(), nullptr);
        }
    }

    void Edit::initialiseMasterVolume()
    {
        auto masterVolume = getOrCreateChild (IDs::MASTERVOLUME);
        auto pluginState = masterVolume.getChildWithName (IDs::PLUGIN);

        // Older edits kept the master volume plugin directly under the EDIT node.
        if (auto oldPlacement = state.getChildWithName (IDs::PLUGIN); oldPlacement.isValid())
        {
            if (pluginState.isValid())
                pluginState.copyPropertiesAndChildrenFrom (oldPlacement, nullptr);
            else
                pluginState = oldPlacement.createCopy();

            state.removeChild (oldPlacement, nullptr);

            if (pluginState.getParent() != masterVolume)
                masterVolume.appendChild (pluginState, nullptr);
        }

        if (! pluginState.isValid())
        {
            pluginState = VolumeAndPanPlugin::create();
            pluginState.setProperty (IDs::volume, minusThreeDbPosition, nullptr);
            masterVolume.appendChild (pluginState, nullptr);
        }

        masterVolumePlugin = new VolumeAndPanPlugin ({ *this, pluginState, false }, true);

        masterFadeIn.referTo (masterVolume, IDs::fadeIn, &undoManager, TimeDuration());
        masterFadeOut.referTo (masterVolume, IDs::fadeOut, &undoManager, TimeDuration());
        masterFadeInType.referTo (masterVolume, IDs::fadeInType, &undoManager, 3);
        masterFadeOutType.referTo (masterVolume, IDs::fadeOutType, &undoManager, 3);

        if (masterVolume.hasProperty (IDs::left))
        {
            const auto leftGain  = faderPositionToGain ((float) masterVolume.getProperty (IDs::left, zeroDbPosition));
            const auto rightGain = faderPositionToGain ((float) masterVolume.getProperty (IDs::right, zeroDbPosition));
            const auto average = (leftGain + rightGain) * 0.5f;

            // Both channels silent: there is no balance to speak of, so the pan stays central.
            const auto volumePosition = average > 0.0f ? (float) std::exp ((20.0 * std::log10 (average) - 6.0) * 0.05) : 0.0f;
            const auto pan = average > 0.0f ? (rightGain - average) / average : 0.0f;

            // TODO: clear both parameters' automation curves first, once curves exist.
            masterVolumePlugin->volParam->setParameter (volumePosition, juce::dontSendNotification);
            masterVolumePlugin->panParam->setParameter (pan, juce::dontSendNotification);
        }
    }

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
        getOrCreateChild (IDs::TRACKCOMPS);     // TODO: bind the track comp manager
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

        ensureFixedTrack (IDs::ARRANGERTRACK, TRANS ("Arranger"), false);
        ensureFixedTrack (IDs::TEMPOTRACK, TRANS ("Global"), false);
        ensureFixedTrack (IDs::MARKERTRACK, TRANS ("Marker"), true);
        ensureFixedTrack (IDs::CHORDTRACK, TRANS ("Chord"), true);
        ensureFixedTrack (IDs::MASTERTRACK, TRANS ("Master"), true);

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

    void Edit::ensureNumberOfAudioTracks (int minimumNumber)
    {
        const auto maxTracks = engine.getEngineBehaviour().getEditLimits().maxNumTracks;

        for (;;)
        {
            int numAudioTracks = 0, numTracks = 0;
            Track* lastTopLevel = nullptr;

            visitAllTracksRecursive ([&] (Track& t)
                                     {
                                         ++numTracks;

                                         if (t.isAudioTrack())
                                             ++numAudioTracks;

                                         return true;
                                     });

            visitAllTracks ([&] (Track& t) { lastTopLevel = &t; return true; }, false);

            // Stop at the track limit too, or this would never end.
            if (numAudioTracks >= minimumNumber || numTracks >= maxTracks)
                return;

            const auto index = lastTopLevel != nullptr ? state.indexOf (lastTopLevel->state) + 1 : 0;
            juce::ValueTree newTrack (IDs::TRACK);
            state.addChild (newTrack, index, &undoManager);

            if (auto track = findTrackForState (*this, newTrack))
                track->pluginList.addDefaultTrackPlugins (false);
            else
                return;
        }
    }

    void Edit::loadFinished()
    {
        isLoadInProgress = false;
        // TODO: refresh the automation curves of every parameter and the curves of every
        // clip effect, once both exist.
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

    Clip* Edit::findClipForID (EditItemID id) const
    {
        Clip* result = nullptr;

        visitAllTracksRecursive ([&] (Track& t)
                                 {
                                     if ((result = t.findClipForID (id)) != nullptr)
                                         return false;

                                     for (auto container : getContainerClips (t))
                                     {
                                         for (auto clip : getClipsInside (*container))
                                         {
                                             if (clip->itemID == id)
                                             {
                                                 result = clip;
                                                 return false;
                                             }
                                         }
                                     }

                                     return true;
                                 });

        return result;
    }

    TimeDuration Edit::getLength() const
    {
        auto length = TimeDuration();

        for (auto track : getClipTracks (*this))
            for (auto clip : track->getClips())
                length = std::max (length, clip->getPosition().getEnd().toDuration());

        return length;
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
    MacroParameterElement& Edit::getGlobalMacros() const noexcept
    {
        return *globalMacros;
    }

    juce::ReferenceCountedArray<AutomatableParameter> Edit::getAllAutomatableParameters (bool includeTrackParameters) const
    {
        juce::ReferenceCountedArray<AutomatableParameter> params;

        if (masterVolumePlugin != nullptr)
        {
            params.add (masterVolumePlugin->volParam);
            params.add (masterVolumePlugin->panParam);
        }

        for (auto macro : globalMacros->getMacroParameters())
            params.add (macro);

        for (auto plugin : masterPluginList->getPlugins())
        {
            for (auto macro : plugin->getMacroParameters())
                params.add (macro);

            params.addArray (plugin->getAutomatableParameters());
        }

        if (includeTrackParameters)
        {
            auto master = getMasterTrack();

            visitAllTracksRecursive ([&] (Track& t)
                                     {
                                         if (static_cast<Track*> (master) == &t)
                                             return true;

                                         for (auto macro : t.getMacroParameters())
                                             params.add (macro);

                                         params.addArray (t.getAllAutomatableParams());
                                         return true;
                                     });
        }

        return params;
    }

    Edit::Metadata Edit::getEditMetadata() const
    {
        auto metadata = state.getChildWithName (IDs::ID3VORBISMETADATA);
        auto read = [&metadata] (const juce::Identifier& name, const juce::String& fallback)
        {
            return metadata.hasProperty (name) ? metadata[name].toString() : fallback;
        };

        Metadata m;
        m.artist      = read (IDs::artist, {});
        m.title       = read (IDs::title, {});
        m.album       = read (IDs::album, {});
        m.date        = read (IDs::date, juce::String (juce::Time::getCurrentTime().getYear()));
        m.genre       = read (IDs::genre, {});
        m.comment     = read (IDs::comment, {});
        m.trackNumber = read (IDs::trackNumber, "1");
        return m;
    }

    void Edit::setVideoFile (const juce::File& file, const juce::String& description)
    {
        CRASH_TRACER
        juce::ignoreUnused (description);

        // The current video is a project item; none can be looked up yet, so there is
        // never a current file, and never a project to add the new one to.
        const juce::File current;

        if (file.getFullPathName().equalsIgnoreCase (current.getFullPathName()))
            return;

        auto video = getOrCreateChild (IDs::VIDEO);
        video.removeProperty (IDs::videoSource, &undoManager);
        videoSource.resetToDefault();
    }

    //==============================================================================
    juce::ReferenceCountedObjectPtr<VolumeAndPanPlugin> Edit::getMasterVolumePlugin() const
    {
        return masterVolumePlugin;
    }

    juce::String Edit::getName() const
    {
        // Project items can't be looked up yet, so every edit counts as outside a project.
        return {};
    }

    juce::String Edit::getSelectableDescription()
    {
        return TRANS ("Edit") + " - \"" + getName() + "\"";
    }

    void Edit::setProjectItemID (ProjectItemID newID)
    {
        projectItemID.store (newID);
        state.setProperty (IDs::projectID, newID.toString(), nullptr);
    }

    juce::File Edit::getProjectItemFile() const
    {
        // No project item can be looked up yet: an edit has no file of its own.
        return {};
    }

    juce::File Edit::resolveAgainstEditFile (const juce::String& path) const
    {
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);

        // Edits made on Windows may hold drive or root paths ("C:\...", "\..."): they are
        // absolute, so never look for them beside the edit; elsewhere they name no file.
        if (path.startsWithChar ('\\') || (path.length() > 1 && path[1] == ':'))
            return {};

        if (editFileGetter)
            if (auto editFile = editFileGetter(); editFile != juce::File())
                return editFile.getSiblingFile (path);

        return {};
    }

    juce::File Edit::getEditFile() const
    {
        return editFileGetter ? editFileGetter() : juce::File();
    }

    juce::File Edit::resolvePath (const juce::String& path) const
    {
        return sourcePathResolver ? sourcePathResolver (path) : juce::File();
    }

    //==============================================================================
    juce::uint64 Edit::findFirstFreeID (const juce::Array<EditItemID>& extraIDs) const
    {
        std::vector<EditItemID> ids;
        EditItemID::findAllIDs (state, ids);
        ids.insert (ids.end(), extraIDs.begin(), extraIDs.end());

        for (auto& id : trackCache.getIDs())
            ids.push_back (id);

        for (auto& id : clipCache.getIDs())
            ids.push_back (id);

        juce::uint64 largest = 0;

        for (auto id : ids)
            largest = std::max (largest, id.getRawID());

        return largest == 0 ? 1001 : largest + 1;
    }

    EditItemID Edit::createNewItemID (const juce::Array<EditItemID>& extraIDs)
    {
        // The first use counts the ids already there. Two threads may arrive here at
        // once, so the count is made under a lock and only by whoever finds it unset:
        // otherwise a late count could set the counter back after ids were handed out.
        if (nextID.load() == 0)
        {
            const juce::ScopedLock sl (nextIDLock);

            if (nextID.load() == 0)
                nextID.store (findFirstFreeID (extraIDs));
        }

        return EditItemID::fromRawID (nextID.fetch_add (1));
    }

    EditItemID Edit::createNewItemID()
    {
        return createNewItemID ({});
    }

    //==============================================================================
    void Edit::addWastedMidiMessagesListener (WastedMidiMessagesListener* l)
    {
        wastedMidiMessagesListeners.add (l);
    }

    void Edit::removeWastedMidiMessagesListener (WastedMidiMessagesListener* l)
    {
        wastedMidiMessagesListeners.remove (l);
    }

    void Edit::warnOfWastedMidiMessages (InputDeviceInstance* instance, Track* track)
    {
        wastedMidiMessagesListeners.call ([&] (WastedMidiMessagesListener& l) { l.warnOfWastedMidiMessages (instance, track); });
    }

    void Edit::restartPlayback()
    {
        if (hasRole (roleNoLivePlayback))
            return;

        shouldRestartPlayback = true;

        if (! isTimerRunning())
            startTimer (1);
    }

    void Edit::timerCallback()
    {
        stopTimer();

        if (! isFullyConstructed)
        {
            startTimer (1);
            return;
        }

        // Rebuilding the graph belongs to the playback context, which edits don't have yet.
        shouldRestartPlayback = false;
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

    juce::ReferenceCountedObjectPtr<Track> Edit::createTrackWithUniqueID (const juce::ValueTree& v)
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

    void Edit::updateTrackStatusesAsync()
    {
        if (isBeingDestroyed || isLoading() || trackStatusUpdatePending.exchange (true))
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
        if (track == nullptr)
            return;

        SelectionManager::deselectFromAllManagers (track);

        auto trackState = track->state;
        auto parent = trackState.getParent();

        if (parent.isValid())
            parent.removeChild (trackState, &undoManager);

        updateTrackStatuses();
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
