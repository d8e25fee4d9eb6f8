#include "engine/model/edit/Edit.h"
#include "engine/model/edit/MarkerManager.h"

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/control_surfaces/ExternalControllerManager.h"
#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/automation/AutomationCurveSource.h"
#include "engine/model/automation/MacroParameter.h"
#include "engine/model/automation/ModifierTimer.h"
#include "engine/model/automation/ParameterControlMappings.h"
#include "engine/model/edit/ActiveEditList.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/RenderStatusScope.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimecodeDisplayFormat.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/export/Renderer.h"
#include "engine/model/clips/ClipOwner.h"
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
#include "engine/model/tracks/TrackCompManager.h"
#include "engine/model/tracks/Track.h"
#include "engine/model/tracks/TrackItem.h"
#include "engine/model/tracks/TrackList.h"
#include "engine/model/tracks/TrackOutput.h"
#include "engine/playback/AbletonLink.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/MidiOutputDevice.h"
#include "engine/playback/devices/PhysicalMidiInputDevice.h"
#include "engine/playback/devices/WaveOutputDevice.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/PluginList.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectManager.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/Identifiers.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/AudioUtilities.h"
#include "engine/utilities/RunOnMessageThread.h"
#include "engine/utilities/UIBehaviour.h"
#include "engine/utilities/TemporaryFileManager.h"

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
                    if (! edit.isLoading())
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

        // Made now, on the message thread, rather than on first request: the first
        // request may come from the audio thread, racing the message thread's.
        auto createAbletonLink = [this] { abletonLink = std::make_unique<AbletonLink> (*transportControl); };

        if (! runOnMessageThreadAndWait (createAbletonLink))
            createAbletonLink();    // no message thread left to race with

        // TODO: the automation record manager, parameter change handler and rack types
        // join here once they exist.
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

        // TODO: close the windows of the cached plugins and of Melodyne readers, once
        // plugin windows exist.
        engine.getActiveEdits().removeEdit (*this);
        masterReference.clear();
        linkedClipIndex.reset();

        stopTimer();
        transportControl->releasePlaybackContext();
        // TODO: cancel proxy-generating jobs; delete the changed-plugin list and the input
        // devices, once they exist.

        notifyListenersOfDeletion();

        auto& controllers = engine.getExternalControllerManager();

        if (controllers.getCurrentEdit() == this)
            controllers.setCurrentEdit (nullptr, nullptr);

        undoManager.clearUndoHistory();
        // The mappings hold parameters, which refer back to their owners.
        parameterControlMappings.reset();
        // TODO: have every rack type close its windows, once racks exist.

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

        treeWatcher = std::make_unique<TreeWatcher> (*this);
        // TODO: forget the cached temporary folder, once it exists.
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
        readFrozenTracksFiles();
        getLength();

        visitAllTracksRecursive ([] (Track& t)
                                 {
                                     t.cancelPendingChange();
                                     return true;
                                 });

        controllerMappingsState = getOrCreateChild (IDs::CONTROLLERMAPPINGS);
        parameterControlMappings->loadFrom (controllerMappingsState);
        // TODO: purge orphaned freeze and proxy files of this edit.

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

        if (! hadTempoSequence)
            loadOldTimeSigInfo();
    }

    void Edit::loadOldTimeSigInfo()
    {
        CRASH_TRACER
        auto oldSettings = state.getChildWithName (IDs::TIMECODETYPE);

        if (! oldSettings.isValid())
            return;

        // Older versions kept these on a SECTION inside it, or on the element itself.
        if (auto xml = oldSettings.createXml())
        {
            auto* section = xml->getFirstChildElement();

            if (section == nullptr || section->getTagName() != IDs::SECTION.toString())
                section = xml.get();

            if (auto* tempo = tempoSequence->getTempo (0))
                tempo->set (BeatPosition(), section->getDoubleAttribute (IDs::bpm, 120.0), 0.0f, false);

            if (auto* timeSig = tempoSequence->getTimeSig (0))
            {
                timeSig->setFromText (section->getStringAttribute (IDs::timeSignature, "4/4"));
                timeSig->triplets = section->getBoolAttribute (IDs::triplets, false);
            }
        }

        // Without undo: once saved, the edit carries its settings in the tempo sequence.
        state.removeChild (oldSettings, nullptr);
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

        if (! video.hasProperty (IDs::videoSource))
            loadOldVideoInfo (video);
    }

    void Edit::loadOldVideoInfo (const juce::ValueTree& videoState)
    {
        CRASH_TRACER
        const auto path = videoState[IDs::videoFile].toString();

        // Older edits named the video by its path rather than by a project item.
        if (! juce::File::isAbsolutePath (path))
            return;

        const juce::File file (path);

        if (! file.existsAsFile())
            return;

        auto project = engine.getProjectManager().findProjectWithId (getProjectItemID().getProjectID());

        if (project == nullptr)
            return;

        if (auto item = project->createNewItem (file, ProjectItem::videoItemType, file.getFileNameWithoutExtension(),
                                                {}, ProjectItem::video, false))
            videoSource = item->getID().toString();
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

    void Edit::loadFinished()
    {
        isLoadInProgress = false;

        // Curve changes made while loading started no refresh, so every parameter's
        // playback copy of its curve is built here, once.
        for (auto* item : getAllAutomatableEditItems (*this))
            for (auto* p : item->getAutomatableParameters())
                p->getCurveSource().updateInterpolatedPoints();

        // TODO: refresh the curves of every clip effect, once they exist.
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
        if (cachedLength.has_value())
            return *cachedLength;

        auto length = TimeDuration();

        for (auto track : getClipTracks (*this))
            for (auto clip : track->getClips())
                length = std::max (length, clip->getPosition().getEnd().toDuration());

        cachedLength = length;
        return length;
    }

    void Edit::insertSpace (TimeRange range)
    {
        const auto start = range.getStart();
        const auto length = range.getLength();

        // The tempo points move before the clips when the edit counts in time, after
        // them when it counts in beats.
        const bool countsInBeats = getTimecodeTypeFromWord (timecodeFormat.get()) == TimecodeType::barsBeats;
        auto* tempoTrack = getTempoTrack();

        if (! countsInBeats && tempoTrack != nullptr)
            tempoTrack->insertSpaceIntoTrack (start, length);

        for (auto track : getClipTracks (*this))
        {
            split (*track, start);
            track->insertSpaceIntoTrack (start, length);
        }

        if (countsInBeats && tempoTrack != nullptr)
            tempoTrack->insertSpaceIntoTrack (start, length);
    }

    void Edit::insertSpaceOfBeats (BeatRange beats)
    {
        auto& sequence = getTempoSequence();
        const auto start = sequence.toTime (beats.getStart());

        double bpm = 120.0;
        int denominator = 4;
        const auto& map = sequence.getTempoSections();

        if (const auto index = map.indexOfSectionAt (start - TimeDuration::fromUnits (0.0001)); index >= 0)
        {
            bpm = map[(size_t) index].bpm;
            denominator = map[(size_t) index].denominator;
        }

        const auto length = TimeDuration::fromUnits (beats.getLength().inUnits() * 240.0 / (denominator * bpm));
        insertSpace ({ start, start + length });
    }

    // Close boundaries count as the time itself, so that stepping never sticks.
    static constexpr double timeOfInterestTolerance = 0.0001;

    TimePosition Edit::getNextTimeOfInterest (TimePosition t) const
    {
        if (t < TimePosition())
            return {};

        auto result = TimePosition() + getLength();

        for (auto track : getClipTracks (*this))
        {
            std::optional<TimePosition> next;

            for (auto time : track->findAllTimesOfInterest())
            {
                if (time.inUnits() > t.inUnits() + timeOfInterestTolerance)
                {
                    next = time;
                    break;
                }
            }

            if (! next.has_value())
            {
                next = TimePosition();

                for (auto clip : track->getClips())
                    next = std::max (*next, clip->getPosition().getEnd());
            }

            if (*next > t && *next < result)
                result = *next;
        }

        return result;
    }

    TimePosition Edit::getPreviousTimeOfInterest (TimePosition t) const
    {
        if (t < TimePosition())
            return {};

        auto result = TimePosition();

        for (auto track : getClipTracks (*this))
            for (auto time : track->findAllTimesOfInterest())
                if (time.inUnits() < t.inUnits() - timeOfInterestTolerance)
                    result = std::max (result, time);

        return result;
    }

    juce::Array<SelectionManager*> Edit::getSelectionManagers() const
    {
        juce::Array<SelectionManager*> managers;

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

    void Edit::setMasterFaderPosition (float position)
    {
        if (auto masterVolume = getMasterVolumePlugin(); masterVolume != nullptr && masterVolume->volParam != nullptr)
            masterVolume->volParam->setParameter (position, juce::sendNotificationSync);
    }

    void Edit::setMasterPanPosition (float pan)
    {
        if (auto masterVolume = getMasterVolumePlugin(); masterVolume != nullptr && masterVolume->panParam != nullptr)
            masterVolume->panParam->setParameter (pan, juce::sendNotificationSync);
    }

    void Edit::setPluginsDisabledForLowLatency (const juce::Array<EditItemID>& ids)
    {
        for (auto plugin : getAllPlugins (*this, false))
        {
            if (ids.contains (plugin->itemID))
                plugin->setEnabled (false);
            else if (lowLatencyDisabledPlugins.contains (plugin->itemID))
                plugin->setEnabled (true);
        }

        lowLatencyDisabledPlugins = ids;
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

    int Edit::getCountInBeats() const
    {
        const auto firstTimeSig = tempoSequence != nullptr ? tempoSequence->getTimeSig (0) : nullptr;
        const int beatsPerBar = firstTimeSig != nullptr ? firstTimeSig->numerator.get() : 4;

        switch (static_cast<int> (engine.getPropertyStorage().getSetting (SettingID::countInMode, 0)))
        {
            case 1:     return beatsPerBar;
            case 2:     return beatsPerBar * 2;
            case 3:     return 2;
            case 4:     return 1;
            default:    return 0;
        }
    }

    void Edit::initialiseAllPlugins()
    {
        CRASH_TRACER

        for (auto plugin : getAllPlugins (*this, true))
            plugin->initialiseFully();
    }

    void Edit::flushState()
    {
        CRASH_TRACER
        {
            // Stamping who saved it with which version is not a change of the user's:
            // an edit that was unchanged stays so and is not written again for it.
            const bool wasChanged = changedSinceSaved.load();
            auto& storage = engine.getPropertyStorage();
            state.setProperty (IDs::appVersion, storage.getApplicationVersion(), nullptr);
            state.setProperty (IDs::modifiedBy, storage.getUserName(), nullptr);
            state.setProperty (IDs::projectID, getProjectItemID().toString(), nullptr);
            changedSinceSaved = wasChanged;
        }

        for (auto plugin : getAllPlugins (*this, true))
            plugin->flushPluginStateToValueTree();

        if (controllerMappingsState.isValid())
            parameterControlMappings->saveTo (controllerMappingsState);

        visitAllTracksRecursive ([] (Track& t)
                                 {
                                     if (auto at = dynamic_cast<AudioTrack*> (&t))
                                     {
                                         at->flushStateToValueTree();

                                         // The destination is stored by track number, which may
                                         // have moved since it was chosen.
                                         auto& output = at->getOutput();

                                         if (auto destination = output.getDestinationTrack())
                                             output.setOutputToTrack (destination);
                                     }

                                     return true;
                                 });

        pluginsWithChangedState.clear();
    }

    //==============================================================================
    void Edit::registerModifierTimer (ModifierTimer& timer)
    {
        const juce::ScopedLock sl (modifierTimerLock);
        modifierTimers.add (&timer);
    }

    void Edit::unregisterModifierTimer (ModifierTimer& timer)
    {
        const juce::ScopedLock sl (modifierTimerLock);
        modifierTimers.removeFirstMatchingValue (&timer);
    }

    void Edit::advanceModifierTimers (TimePosition editTime, int numSamples)
    {
        // The audio thread must never wait for the message thread: when the list is
        // being changed, the clocks simply skip this block.
        const juce::ScopedTryLock sl (modifierTimerLock);

        if (! sl.isLocked())
            return;

        for (auto timer : modifierTimers)
            timer->onBlockStart (toSeconds (editTime), numSamples);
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

    void Edit::sendMirrorUpdateToAllPlugins (Plugin& changedPlugin) const
    {
        CRASH_TRACER

        visitAllTracksRecursive ([&changedPlugin] (Track& t)
                                 {
                                     t.sendMirrorUpdateToAllPlugins (changedPlugin);
                                     return true;
                                 });

        for (auto p : masterPluginList->getPlugins())
            p->updateFromMirroredPlugin (changedPlugin);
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

    void Edit::notePluginStateChanged (Plugin& plugin)
    {
        if (isLoadInProgress.load())
            return;

        if (! pluginsWithChangedState.contains (&plugin))
            pluginsWithChangedState.add (&plugin);

        if (pluginChangeTimer != nullptr)
            pluginChangeTimer->startTimer (500);
    }

    void Edit::flushPluginState (Plugin& plugin)
    {
        if (! pluginsWithChangedState.contains (&plugin))
            return;

        plugin.flushPluginStateToValueTree();
        pluginsWithChangedState.removeAllInstancesOf (&plugin);
    }

    void Edit::notifyClipsOfMusicalChange()
    {
        for (auto track : getClipTracks (*this))
            for (auto clip : track->getClips())
                clip->musicalContextChanged();
    }

    void Edit::changeTimecodeFormat (TimecodeDisplayFormat format)
    {
        timecodeFormat = juce::VariantConverter<TimecodeDisplayFormat>::toVar (format).toString();

        for (auto sm : getSelectionManagers())
            sm->refreshPropertyPanel();
    }

    TimecodeDisplayFormat Edit::getTimecodeFormat() const
    {
        return juce::VariantConverter<TimecodeDisplayFormat>::fromVar (timecodeFormat.get());
    }

    //==============================================================================
    namespace
    {
        // Searched from the last device to the first, each read under the list's lock.
        MidiInputDevice* findMidiInputNamed (DeviceManager& dm, const juce::String& name)
        {
            for (int i = dm.getNumMidiInDevices(); --i >= 0;)
                if (auto* device = dm.getMidiInputAt (i); device != nullptr && device->getName() == name)
                    return device;

            return nullptr;
        }

        MidiOutputDevice* findMidiOutputNamed (DeviceManager& dm, const juce::String& name)
        {
            for (int i = dm.getNumMidiOutDevices(); --i >= 0;)
                if (auto* device = dm.getMidiOutDevice (i); device != nullptr && device->getName() == name)
                    return device;

            return nullptr;
        }

        // A device's name; no device (an empty name) removes the property.
        void storeDeviceName (juce::CachedValue<juce::String>& value, const juce::String& name)
        {
            if (name.isNotEmpty())
                value = name;
            else
                value.resetToDefault();
        }
    }

    MidiInputDevice* Edit::getCurrentMidiTimecodeSource() const
    {
        auto& dm = engine.getDeviceManager();

        if (auto* device = findMidiInputNamed (dm, midiTimecodeSourceDevice.get()))
            return device;

        return dm.getMidiInputAt (0);
    }

    MidiInputDevice* Edit::getCurrentMidiMachineControlSource() const
    {
        return findMidiInputNamed (engine.getDeviceManager(), midiMachineControlSourceDevice.get());
    }

    MidiOutputDevice* Edit::getCurrentMidiMachineControlDest() const
    {
        return findMidiOutputNamed (engine.getDeviceManager(), midiMachineControlDestDevice.get());
    }

    void Edit::setMidiTimecodeSource (MidiInputDevice* device)
    {
        storeDeviceName (midiTimecodeSourceDevice, device != nullptr ? device->getName() : juce::String());
        updateMidiTimecodeDevices();
        restartPlayback();
    }

    void Edit::setMidiMachineControlSource (MidiInputDevice* device)
    {
        storeDeviceName (midiMachineControlSourceDevice, device != nullptr ? device->getName() : juce::String());
        updateMidiTimecodeDevices();
        restartPlayback();
    }

    void Edit::setMidiMachineControlDest (MidiOutputDevice* device)
    {
        storeDeviceName (midiMachineControlDestDevice, device != nullptr ? device->getName() : juce::String());
        updateMidiTimecodeDevices();
        restartPlayback();
    }

    void Edit::enableTimecodeSync (bool shouldBeEnabled)
    {
        if (midiTimecodeEnabled.get() == shouldBeEnabled)
            return;

        midiTimecodeEnabled = shouldBeEnabled;

        if (shouldBeEnabled)
        {
            if (auto* source = getCurrentMidiTimecodeSource())
                midiTimecodeSourceDevice = source->getName();
            else
                engine.getUIBehaviour().showWarningMessage (TRANS ("No MIDI input was selected to be the timecode source"));
        }

        updateMidiTimecodeDevices();
        restartPlayback();
    }

    void Edit::updateMidiTimecodeDevices()
    {
        auto& dm = engine.getDeviceManager();
        const bool timecodeEnabled = midiTimecodeEnabled.get();
        const auto timecodeSource = midiTimecodeSourceDevice.get();
        const auto machineControlSource = midiMachineControlSourceDevice.get();
        const auto machineControlDest = midiMachineControlDestDevice.get();

        for (int i = dm.getNumMidiInDevices(); --i >= 0;)
        {
            if (auto* physical = dynamic_cast<PhysicalMidiInputDevice*> (dm.getMidiInputAt (i)))
            {
                physical->isTimecodeSource = timecodeEnabled && physical->getName() == timecodeSource;
                physical->isMachineControlSource = physical->getName() == machineControlSource;
                physical->ignoresTimecodeHours = midiTimecodeIgnoringHours.get();
            }
        }

        for (int i = dm.getNumMidiOutDevices(); --i >= 0;)
        {
            if (auto* output = dm.getMidiOutDevice (i))
            {
                output->sendsMachineControl = output->getName() == machineControlDest;

                if (output->isOpen())
                    output->getTimecodeGenerator().setFrameRate (this);
            }
        }
    }

    juce::File Edit::getTempDirectory (bool createIfNeeded) const
    {
        auto folder = tempDirectoryOverride != juce::File()
                        ? tempDirectoryOverride
                        : engine.getTemporaryFileManager().getTempDirectory()
                            .getChildFile (juce::String (TemporaryFileManager::editFolderPrefix)
                                             + getProjectItemID().toStringSuitableForFilename());

        // A folder that can't be made is still returned: whoever writes into it sees
        // their own write fail.
        if (createIfNeeded && ! folder.isDirectory())
            if (auto result = folder.createDirectory(); result.failed())
                juce::Logger::writeToLog ("*** ERROR: Failed to create edit temp folder: " + folder.getFullPathName());

        return folder;
    }

    void Edit::readFrozenTracksFiles()
    {
        CRASH_TRACER
        const auto files = TemporaryFileManager::getFreezeFilesForEdit (*this);

        auto deviceExists = [this] (const juce::String& deviceID)
        {
            auto& dm = engine.getDeviceManager();

            for (int i = 0; i < dm.getNumWaveOutDevices(); ++i)
                if (dm.getWaveOutDevice (i)->getDeviceID() == deviceID)
                    return true;

            for (int i = 0; i < dm.getNumMidiOutDevices(); ++i)
                if (dm.getMidiOutDevice (i)->getDeviceID() == deviceID)
                    return true;

            return false;
        };

        bool bad = files.isEmpty();

        for (auto& f : files)
            if (! deviceExists (TemporaryFileManager::getDeviceIDFromFreezeFile (*this, f)))
                bad = true;

        bool anyFrozen = false;

        visitAllTracksRecursive ([&] (Track& t)
                                 {
                                     anyFrozen = t.isFrozen (Track::FreezeType::groupFreeze);
                                     return ! anyFrozen;
                                 });

        if (bad || ! anyFrozen)
        {
            AudioFile::deleteFiles (engine, files);

            // Written directly: a track refuses to change its freeze while the edit loads.
            visitAllTracksRecursive ([] (Track& t)
                                     {
                                         if (auto* at = dynamic_cast<AudioTrack*> (&t))
                                         {
                                             if (at->isFrozen (Track::FreezeType::groupFreeze))
                                             {
                                                 at->frozen = false;
                                                 at->changed();
                                             }
                                         }

                                         return true;
                                     });

            if (! isTimerRunning())
                startTimer (1);
        }
    }

    void Edit::updateFrozenTracks()
    {
        CRASH_TRACER

        if (isRendering())
            return;

        TransportControl::stopAllTransports (engine, false, true);

        const RenderStatusScope renderStatus (*this, true);
        transportControl->releasePlaybackContext();

        AudioFile::deleteFiles (engine, TemporaryFileManager::getFreezeFilesForEdit (*this));

        auto& dm = engine.getDeviceManager();

        // Wave outputs come first in the device numbering, so walking down from the last
        // device skips the MIDI outputs before reaching them.
        for (int i = dm.getNumWaveOutDevices() + dm.getNumMidiOutDevices(); --i >= 0;)
        {
            if (i >= dm.getNumWaveOutDevices())
                continue;

            auto* device = dm.getWaveOutDevice (i);

            if (device == nullptr)
                continue;

            const auto tracks = getAllTracks (*this);
            juce::BigInteger tracksToDo;
            TimePosition end;

            for (int trackIndex = 0; trackIndex < tracks.size(); ++trackIndex)
            {
                if (auto* at = dynamic_cast<AudioTrack*> (tracks.getUnchecked (trackIndex)))
                {
                    if (at->isFrozen (Track::FreezeType::groupFreeze)
                         && at->getOutput().goesToDevice (device->getName(), true)
                         && ! at->isMuted (true))
                    {
                        tracksToDo.setBit (trackIndex);
                        end = std::max (end, at->getLengthIncludingInputTracks());
                    }
                }
            }

            if (tracksToDo.isZero() || end <= TimePosition())
                continue;

            for (auto* sm : getSelectionManagers())
                sm->deselectAll();

            Renderer::ParameterSet params (*this);
            params.tracksToDo = tracksToDo;
            params.destFile = TemporaryFileManager::getFreezeFileForDevice (*this, *device);
            params.audioFormat = engine.getAudioFileFormatManager().getFloatFormat();
            params.blockSizeForAudio = dm.getBlockSize();
            params.sampleRateForAudio = dm.getSampleRate();
            params.time = { TimePosition(), end + TimeDuration::fromUnits (5.0) };
            params.category = 7;
            params.addAntiDenormalisationNoise = EditPlaybackContext::shouldAddAntiDenormalNoise (engine);

            const auto title = TRANS ("Updating frozen tracks for output device \"XDVX\"").replace ("XDVX", device->getName()) + "...";

            if (! Renderer::renderForEdit (title, params))
                readFrozenTracksFiles();

            engine.getAudioFileManager().checkAllFilesForChanges();

            const auto tracksNow = getAllTracks (*this);

            for (int trackIndex = 0; trackIndex < tracksNow.size(); ++trackIndex)
            {
                if (tracksToDo[trackIndex])
                {
                    if (auto* at = dynamic_cast<AudioTrack*> (tracksNow.getUnchecked (trackIndex)))
                    {
                        at->setSolo (false);
                        at->state.sendPropertyChangeMessage (IDs::height);
                    }
                }
            }
        }

        SelectionManager::refreshAllPropertyPanels();
    }

    void Edit::setTempDirectory (const juce::File& folder)
    {
        tempDirectoryOverride = folder;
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
        shouldRestartPlayback = true;

        if (! isTimerRunning())
            startTimer (1);
    }

    void Edit::timerCallback()
    {
        if (! isFullyConstructed)
            return;

        // An edit that never plays live keeps the request: it has no graph to rebuild.
        // Rebuilding the graph itself belongs to the playback context, which edits don't have yet.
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
