#include "engine/model/edit/Edit.h"

#include "engine/control_surfaces/ExternalControllerManager.h"
#include "engine/model/automation/MacroParameter.h"
#include "engine/model/automation/ParameterControlMappings.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/edit/ActiveEditList.h"
#include "engine/model/edit/MarkerManager.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/model/tracks/TrackCompManager.h"
#include "engine/model/tracks/TrackList.h"
#include "engine/playback/AbletonLink.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/PluginList.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/identifiers/TransportIdentifiers.h"
#include "engine/utilities/RunOnMessageThread.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "engine/project/ProjectManager.h"

#include <limits>

// Building and tearing down an edit, and the watchers and timers it owns for its
// whole life: they hear every change of its state and turn it into the changed flag,
// undo transactions, playback restarts and deferred plugin notices.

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
    static bool isOneOf (const juce::Identifier& id, std::initializer_list<juce::Identifier> ids)
    {
        return std::find (ids.begin(), ids.end(), id) != ids.end();
    }

    /** Hears every change of the edit's state and decides whether the playback graph
        must be rebuilt or the cached length forgotten. It only sets flags and starts
        timers: the work itself never happens inside the change. */
    struct Edit::TreeWatcher  : private juce::ValueTree::Listener
    {
        explicit TreeWatcher (Edit& e)  : edit (e), state (e.state)       { state.addListener (this); }
        ~TreeWatcher() override                                           { state.removeListener (this); }

    private:
        void restart()                  { edit.restartPlayback(); }
        void forgetLength()             { edit.cachedLength.reset(); }

        void clipMovedOrChanged (const juce::ValueTree& clip)
        {
            forgetLength();

            if (isOneOf (clip.getType(), { IDs::AUDIOCLIP, IDs::MIDICLIP, IDs::STEPCLIP,
                                           IDs::EDITCLIP, IDs::CHORDCLIP, IDs::CONTAINERCLIP }))
                restart();
        }

        static bool isTrack (const juce::ValueTree& v)
        {
            return isOneOf (v.getType(), { IDs::TRACK, IDs::FOLDERTRACK, IDs::AUTOMATIONTRACK })
                    || TrackList::isFixedTrackState (v);
        }

        void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& p) override
        {
            const auto type = v.getType();

            if (type == IDs::TRANSPORT)
            {
                // Read the tree itself: the transport's cached values may not have heard yet.
                if (p == IDs::endToEnd && ! (bool) v[IDs::playing])
                {
                    if ((bool) v[IDs::endToEnd])
                        edit.getTransport().allocatePlaybackContext (false);
                    else
                        edit.getTransport().releasePlaybackContext();
                }
            }
            else if (isTrack (v))
            {
                if (isOneOf (p, { IDs::frozenIndividually, IDs::compGroup, IDs::process }))
                {
                    restart();
                }
                else if (p == IDs::frozen)
                {
                    if (! edit.isStillLoading())
                        edit.frozenTrackCallback.updateAsync (0);
                }
                else if (isOneOf (p, { IDs::mute, IDs::solo, IDs::soloIsolate }))
                {
                    edit.updateMuteSoloStatuses();
                    edit.markAsChanged();
                }
            }
            else if (Clip::isClipState (v))
            {
                if (isOneOf (p, { IDs::start, IDs::length, IDs::offset }))
                    clipMovedOrChanged (v);
                else if (isOneOf (p, { IDs::speed, IDs::source, IDs::mpeMode, IDs::fadeInType, IDs::fadeOutType,
                                       IDs::fadeInBehaviour, IDs::fadeOutBehaviour, IDs::fadeIn, IDs::fadeOut,
                                       IDs::loopStart, IDs::loopLength, IDs::loopStartBeats, IDs::loopLengthBeats,
                                       IDs::transpose, IDs::pitchChange, IDs::elastiqueMode, IDs::elastiqueOptions,
                                       IDs::autoPitch, IDs::autoTempo, IDs::channels, IDs::isReversed,
                                       IDs::currentTake, IDs::sequence, IDs::repeatSequence, IDs::loopedSequenceType,
                                       IDs::grooveStrength, IDs::proxyAllowed, IDs::resamplingQuality, IDs::warpTime }))
                    restart();
            }
            else if (type == IDs::TEMPO || type == IDs::TIMESIG)
            {
                restart();
                forgetLength();
            }
            else if (type == IDs::PLUGIN)
            {
                const auto pluginType = v[IDs::type].toString();

                if (p == IDs::enabled && edit.engine.getEngineBehaviour().disablePlaybackGraphOption (44100.0))
                    restart();
                else if (pluginType == "auxsend" || pluginType == "auxreturn")
                    restartIf (isOneOf (p, { IDs::enabled, IDs::busNum }));
                else if (pluginType == "rack")
                    restartIf (isOneOf (p, { IDs::enabled, IDs::leftTo, IDs::rightTo, IDs::leftFrom, IDs::rightFrom }));
                else
                    restartIf (isOneOf (p, { IDs::outputDevice, IDs::inputDevice, IDs::manualAdjustMs,
                                             IDs::sidechainSourceID, IDs::ignoreVca, IDs::busNum }));
            }
            else
            {
                restartIf (propertyNeedsRestart (type, p));
            }
        }

        void restartIf (bool shouldRestart)
        {
            if (shouldRestart)
                restart();
        }

        static bool propertyNeedsRestart (const juce::Identifier& type, const juce::Identifier& p)
        {
            if (type == IDs::COMPSECTION || type == IDs::SIDECHAINCONNECTION)
                return true;

            if (isOneOf (type, { IDs::NOTE, IDs::CONTROL, IDs::SYSEX }))
                return p != IDs::c;

            if (isOneOf (type, { IDs::PITCHBEND, IDs::PRESSURE, IDs::TIMBRE }))
                return p == IDs::b || p == IDs::v;

            if (type == IDs::CHANNEL)
                return isOneOf (p, { IDs::pattern, IDs::channel, IDs::velocities, IDs::gates, IDs::probabilities,
                                     IDs::note, IDs::velocity, IDs::groove, IDs::grooveStrength });

            if (type == IDs::WARPMARKER)      return p == IDs::sourceTime || p == IDs::warpTime;
            if (type == IDs::QUANTISATION)    return p == IDs::type || p == IDs::amount;
            if (type == IDs::PATTERN)         return p == IDs::noteLength || p == IDs::numNotes;
            if (type == IDs::SEQUENCE)        return p == IDs::channelNumber;
            if (type == IDs::GROOVE)          return p == IDs::current;
            if (type == IDs::TAKES)           return p == IDs::currentTake;
            if (type == IDs::MASTERVOLUME)    return isOneOf (p, { IDs::fadeIn, IDs::fadeOut, IDs::fadeInType, IDs::fadeOutType });
            if (type == IDs::LOOPINFO)        return isOneOf (p, { IDs::numBeats, IDs::rootNote, IDs::numerator, IDs::denominator });

            return false;
        }

        void childAddedOrRemoved (const juce::ValueTree& parent, const juce::ValueTree& child)
        {
            const auto parentType = parent.getType();
            const auto childType = child.getType();

            if (isOneOf (childType, { IDs::NOTE, IDs::CONTROL, IDs::SYSEX, IDs::PLUGIN, IDs::RACK,
                                      IDs::PLUGININSTANCE, IDs::CONNECTION, IDs::CHANNELS, IDs::SIDECHAINCONNECTION,
                                      IDs::MACROPARAMETERS, IDs::MACROPARAMETER, IDs::LFO, IDs::BREAKPOINTOSCILLATOR,
                                      IDs::STEP, IDs::ENVELOPEFOLLOWER, IDs::RANDOM, IDs::MIDITRACKER, IDs::WARPMARKER })
                || isOneOf (parentType, { IDs::CHANNELS, IDs::MAPPEDPARAMETER, IDs::LOOPINFO, IDs::PATTERN,
                                          IDs::TRACKCOMP, IDs::NOTE }))
            {
                restart();
            }
            else if (Clip::isClipState (child))
            {
                clipMovedOrChanged (child);
            }
            else if (TrackList::isTrackState (child) || parentType == IDs::TEMPOSEQUENCE)
            {
                restart();
                forgetLength();
            }
        }

        void valueTreeChildAdded (juce::ValueTree& p, juce::ValueTree& c) override              { childAddedOrRemoved (p, c); }
        void valueTreeChildRemoved (juce::ValueTree& p, juce::ValueTree& c, int) override       { childAddedOrRemoved (p, c); }

        Edit& edit;
        juce::ValueTree state;
    };

    //==============================================================================
    /** Groups everything done until 350 ms pass with no change, no mouse button held
        and no UndoTransactionBlocker alive into one undo transaction. */
    struct Edit::UndoTransactionTimer  : private juce::Timer,
                                         private juce::ChangeListener
    {
        explicit UndoTransactionTimer (Edit& e)  : edit (e)    { edit.undoManager.addChangeListener (this); }

        ~UndoTransactionTimer() override
        {
            edit.undoManager.removeChangeListener (this);
            masterReference.clear();
        }

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            // Clearing the history sends a notice too, but changes nothing in the edit.
            if (! edit.undoManager.canUndo() && ! edit.undoManager.canRedo())
                return;

            // While the changed status is being reset (after a save) the changes are
            // already in the file: stamping them now would leave the edit different from it.
            if (! isResettingChangedStatus)
                edit.markAsChanged();

            startTimer (350);
        }

        void timerCallback() override
        {
            if (edit.undoTransactionBlockerCount > 0
                || isMouseButtonDown())
                return;

            stopTimer();
            edit.undoManager.beginNewTransaction ({});
        }

        static bool isMouseButtonDown()
        {
            const auto mods = juce::ModifierKeys::currentModifiers;
            return mods.isLeftButtonDown() || mods.isRightButtonDown() || mods.isMiddleButtonDown();
        }

    public:
        bool isResettingChangedStatus = false;

    private:
        Edit& edit;
        JUCE_DECLARE_WEAK_REFERENCEABLE (UndoTransactionTimer)
    };

    /** Clears the changed flag once, 200 ms after loading, so that what the loading
        steps still change on their way in doesn't count as a change of the user's. */
    struct Edit::ChangeResetterTimer  : private juce::Timer
    {
        explicit ChangeResetterTimer (Edit& e)  : edit (e)     { startTimer (200); }
        ~ChangeResetterTimer() override                         { stopTimer(); }

        bool isPending() const                                  { return isTimerRunning(); }

    private:
        void timerCallback() override
        {
            stopTimer();
            edit.resetChangedStatus();
        }

        Edit& edit;
    };

    bool Edit::isChangeResetPending() const
    {
        return changeResetterTimer == nullptr || changeResetterTimer->isPending();
    }

    Edit::UndoTransactionBlocker::UndoTransactionBlocker (Edit& e)  : edit (&e)
    {
        ++e.undoTransactionBlockerCount;
    }

    Edit::UndoTransactionBlocker::~UndoTransactionBlocker()
    {
        if (auto e = edit.get())
            --e->undoTransactionBlockerCount;
    }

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
    struct Edit::MirroredPluginUpdateTimer  : public juce::Timer
    {
        explicit MirroredPluginUpdateTimer (Edit& e) : edit (e) {}

        void timerCallback() override
        {
            stopTimer();
            const auto changed = std::exchange (plugins, {});

            for (auto& ref : changed)
                if (auto plugin = dynamic_cast<Plugin*> (ref.get()))
                    edit.sendMirrorUpdateToAllPlugins (*plugin);
        }

        Edit& edit;
        juce::Array<juce::WeakReference<Selectable>> plugins;
    };

    struct Edit::PluginChangeTimer  : public juce::Timer
    {
        explicit PluginChangeTimer (Edit& e) : edit (e) {}

        void timerCallback() override
        {
            stopTimer();
            edit.markAsChanged();
        }

        Edit& edit;
    };

    //==============================================================================
    static ProjectItemID readProjectItemID (const juce::ValueTree& state)
    {
        return ProjectItemID::fromString (state[IDs::projectID].toString());
    }

    static Edit::CreationOptions makeOptions (Engine& engine, juce::ValueTree state, Edit::Role role,
                                              Edit::LoadProgress* loadProgress, int undoLevels)
    {
        Edit::CreationOptions options { engine, state };
        options.editProjectItemID = readProjectItemID (state);
        options.role = role;
        options.loadContext = loadProgress;
        options.undoLevels = undoLevels;
        return options;
    }

    std::unique_ptr<Edit> Edit::createEdit (CreationOptions options)
    {
        return std::make_unique<Edit> (options);
    }

    Edit::Edit (Engine& e, juce::ValueTree v, Role r, LoadProgress* progress, int undoLevels)
        : Edit (makeOptions (e, v, r, progress, undoLevels))
    {
    }

    Edit::Edit (const CreationOptions& options)
        : engine (options.engine),
          state (options.editState),
          tempoSequence (std::make_unique<TempoSequence> (*this)),
          pitchSequence (std::make_unique<PitchSequence> (*this)),
          projectItemID (options.editProjectItemID),
          loadProgress (options.loadContext),
          role ((Role) options.role)
    {
        CRASH_TRACER
        jassert (state.hasType (IDs::EDIT));

        editFileGetter = options.editFileGetter;
        sourcePathResolver = options.pathResolver;

        if (! editFileGetter)
            editFileGetter = [this] { return getProjectItemFile(); };

        if (! sourcePathResolver)
            sourcePathResolver = [this] (const juce::String& path) { return resolveAgainstEditFile (path); };

        linkedClipIndex = std::make_unique<LinkedClipIndex> (*this);
        pluginCache = std::make_unique<PluginCache> (*this);
        transportControl = std::make_unique<TransportControl> (*this, getOrCreateChild (IDs::TRANSPORT));

        // Made now, on the message thread, rather than on first request: the first
        // request may come from the audio thread, racing the message thread's.
        auto createAbletonLink = [this] { abletonLink = std::make_unique<AbletonLink> (*transportControl); };

        if (! runOnMessageThreadAndWait (createAbletonLink))
            createAbletonLink();    // no message thread left to race with

        // LATER(AutomationRecordManager): made here.
        // LATER(ParameterChangeHandler): made here.
        // LATER(RackTypeList): made here.
        parameterControlMappings = std::make_unique<ParameterControlMappings> (*this);
        parameterControlMappings->loadFrom (juce::ValueTree (IDs::CONTROLLERMAPPINGS));
        markerManager = std::make_unique<MarkerManager> (*this);
        masterPluginList = std::make_unique<PluginList> (*this);

        const auto maxUnits = juce::jlimit<juce::int64> (1, std::numeric_limits<int>::max(), 1000 * (juce::int64) options.undoLevels);
        undoManager.setMaxNumberOfStoredUnits ((int) maxUnits, std::max (1, options.undoLevels));

        initialise();

        runOnMessageThreadAndWait ([this]
        {
            undoTransactionTimer = std::make_unique<UndoTransactionTimer> (*this);
            mirroredPluginUpdateTimer = std::make_unique<MirroredPluginUpdateTimer> (*this);
            pluginChangeTimer = std::make_unique<PluginChangeTimer> (*this);
            frozenTrackCallback.addFunction (0, [this] { updateFrozenTracks(); });
        });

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
        undoTransactionTimer.reset();
        mirroredPluginUpdateTimer.reset();
        pluginChangeTimer.reset();
        frozenTrackCallback.cancelPendingUpdate();
        treeWatcher.reset();

        // LATER(PluginWindowState): close the windows of the cached plugins and of the
        // audio clips' Melodyne readers.
        engine.getActiveEdits().removeEdit (*this);
        masterReference.clear();
        linkedClipIndex.reset();

        changeResetterTimer.reset();
        stopTimer();
        transportControl->releasePlaybackContext();
        cancelAllProxyGeneratorJobs();
        // LATER(EditInputDevices): delete the edit's input devices.

        notifyListenersOfDeletion();

        auto& controllers = engine.getExternalControllerManager();

        if (controllers.getCurrentEdit() == this)
            controllers.setCurrentEdit (nullptr, nullptr);

        undoManager.clearUndoHistory();
        // The mappings hold parameters, which refer back to their owners.
        parameterControlMappings.reset();
        // LATER(RackType): every rack type closes its windows.

        globalMacros.reset();
        masterVolumePlugin = nullptr;
        masterPluginList->releaseObjects();
        masterPluginList.reset();
        trackList.reset();
        trackCompManager.reset();
        markerManager.reset();
        pitchSequence.reset();
        tempoSequence.reset();
        pluginCache.reset();
    }

    juce::ValueTree Edit::getOrCreateChild (const juce::Identifier& type)
    {
        return state.getOrCreateChildWithName (type, nullptr);
    }

    void Edit::initialise()
    {
        CRASH_TRACER

        if (loadProgress != nullptr)
            loadProgress->progress = 0.0f;

        treeWatcher = std::make_unique<TreeWatcher> (*this);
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

        getOrCreateChild (IDs::RACKS);         // LATER(RackTypeList): bind the rack types here.
        masterPluginList->initialise (getOrCreateChild (IDs::MASTERPLUGINS));
        auxBusNamesState = getOrCreateChild (IDs::AUXBUSNAMES);
        inputDevicesState = getOrCreateChild (IDs::INPUTDEVICES);
        // LATER(EditInputDevices): create the edit's input devices over this tree and
        // register them with the device manager on the message thread.

        initialiseTracks();

        if (loadProgress != nullptr)
            loadProgress->progress = 1.0f;

        createFixedTracks();

        getOrCreateChild (IDs::ARADOCUMENT);    // LATER(ARADocumentHolder): made on this child.
        updateMuteSoloStatuses();
        readFrozenTracksFiles();
        getLength();

        visitAllTracksRecursive ([] (Track& t)
                                 {
                                     t.cancelPendingChange();
                                     return true;
                                 });

        controllerMappingsState = getOrCreateChild (IDs::CONTROLLERMAPPINGS);
        parameterControlMappings->loadFrom (controllerMappingsState);
        // The purge also asks the other live edits, which only the message thread may touch.
        runOnMessageThreadAndWait ([this]
        {
            TemporaryFileManager::purgeOrphanFreezeAndProxyFiles (*this);
            loadFinished();

            // Timers are started on the message thread, like the edit's others.
            changeResetterTimer = std::make_unique<ChangeResetterTimer> (*this);
        });

        cancelPendingChange();
        // LATER(NovationAutomap): an Automap surface loads the edit's state unless the
        // edit never plays live.
        undoManager.clearUndoHistory();
    }

    //==============================================================================
    MacroParameterElement& Edit::getGlobalMacros() const noexcept
    {
        return *globalMacros;
    }

    void Edit::queueMirrorUpdate (Plugin& plugin)
    {
        if (mirroredPluginUpdateTimer == nullptr)
            return;

        auto& list = mirroredPluginUpdateTimer->plugins;

        if (! list.contains (&plugin))
            list.add (&plugin);

        mirroredPluginUpdateTimer->startTimer (500);
    }

    void Edit::notePluginStateChanged (Plugin& plugin)
    {
        if (isLoadInProgress.load())
            return;

        if (! pluginsWithChangedState.contains (&plugin))
            pluginsWithChangedState.add (&plugin);

        if (pluginChangeTimer != nullptr)
            pluginChangeTimer->startTimer (500);
    }

    void Edit::restartPlayback()
    {
        shouldRestartPlayback = true;

        if (! isTimerRunning())
            startTimer (1);
    }

    void Edit::timerCallback()
    {
        if (! isFullyConstructed)
            return;

        // An edit that never plays live keeps the request: it has no graph to rebuild.
        // LATER(EditNodeBuilder): the playback context rebuilds its graph here.
        if (shouldRestartPlayback && ! hasRole (roleNoLivePlayback))
            shouldRestartPlayback = false;

        stopTimer();
    }

    //==============================================================================
    void Edit::markAsChanged()
    {
        lastSignificantChange = juce::String::toHexString (juce::Time::currentTimeMillis());
        changedSinceSaved = true;
    }

    void Edit::resetChangedStatus()
    {
        // Let the undo-transaction timer hear about the last actions now, so that
        // their notice doesn't raise the flag again after it is cleared.
        if (undoTransactionTimer != nullptr)
        {
            const juce::ScopedValueSetter<bool> resetting (undoTransactionTimer->isResettingChangedStatus, true);
            undoManager.dispatchPendingMessages();
        }

        changedSinceSaved = false;
    }

    void Edit::undoOrRedo (bool undo)
    {
        if (transportControl->isRecording())
            transportControl->stop (false, false, true, false);

        if (undo)
            undoManager.undo();
        else
            undoManager.redo();

        for (auto sm : getSelectionManagers())
            sm->refreshPropertyPanel();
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

    juce::String Edit::getName() const
    {
        if (auto item = engine.getProjectManager().getProjectItem (getProjectItemID()))
            return item->getName();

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
        if (auto item = engine.getProjectManager().getProjectItem (getProjectItemID()))
            return item->getSourceFile();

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
        {
            if (auto editFile = editFileGetter(); editFile != juce::File())
            {
                // Paths this system writes are relative to the edit file taken as a folder,
                // so they start with ".." (see getSourceTextForFile); others are read from
                // the edit file's folder.
                if (path.startsWith ("../") || path.startsWith ("..\\"))
                    return editFile.getChildFile (path.replaceCharacter ('\\', '/'));

                return editFile.getSiblingFile (path);
            }
        }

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

    juce::String Edit::getAuxBusName (int bus) const
    {
        return auxBusNamesState.getChildWithProperty (IDs::bus, bus)[IDs::name].toString();
    }

    void Edit::setAuxBusName (int bus, const juce::String& name)
    {
        constexpr int maxLength = 20;
        const auto newName = name.substring (0, maxLength);

        if (newName == getAuxBusName (bus))
            return;

        auto busState = auxBusNamesState.getChildWithProperty (IDs::bus, bus);

        if (newName.isEmpty())
        {
            auxBusNamesState.removeChild (busState, nullptr);
            return;
        }

        if (! busState.isValid())
        {
            busState = juce::ValueTree (IDs::NAME);
            busState.setProperty (IDs::bus, bus, nullptr);
            auxBusNamesState.appendChild (busState, nullptr);
        }

        busState.setProperty (IDs::name, newName, nullptr);
    }
}
