#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "engine/model/edit/EditItemID.h"
#include "engine/model/tracks/TrackInsertPoint.h"
#include "engine/project/ProjectItemID.h"
#include "engine/selection/Selectable.h"
#include "engine/utilities/Time.h"
#include "utilities/AsyncFunctionCaller.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quellmark::engine
{
    class Engine;
    class TempoSequence;
    class MarkerManager;
    class PitchSequence;
    class TrackList;
    class TrackCompManager;
    class Track;
    class TrackItem;
    class Clip;
    class ClipTrack;
    class AudioTrack;
    class FolderTrack;
    class AutomationTrack;
    class SelectionManager;
    class MasterTrack;
    class TempoTrack;
    class MarkerTrack;
    class ChordTrack;
    class ArrangerTrack;
    class PluginList;
    class PluginCache;
    class VolumeAndPanPlugin;
    class AutomatableParameter;
    class TransportControl;
    class AbletonLink;
    class MidiInputDevice;
    class MidiOutputDevice;
    class MacroParameterElement;
    class InputDeviceInstance;
    class ModifierTimer;
    class ParameterControlMappings;
    class Plugin;
    class AudioFile;
    struct TimecodeDisplayFormat;

    //==============================================================================
    /**
        The arrangement document: one EDIT tree (its state) and the live objects that
        mirror it (tracks, sequences, plugins, transport).

        Every model object of an edit reaches the engine, the undo manager and its
        siblings through its Edit. An edit may be built on a background thread; the
        steps that need the message thread run there while the building thread waits.
    */
    class Edit  : public Selectable,
                  public juce::Timer
    {
    public:
        //==============================================================================
        /** What an edit is for. Flags; the named combinations are the ones in use. */
        enum Role : int
        {
            roleNoLivePlayback      = 1,    ///< never plays through the devices
            roleNoClipEffectRenders = 2,    ///< audio clips use no proxy files
            roleNoHostedPlugins     = 4,    ///< hosted plugins are not instantiated

            roleInteractive = 0,
            roleRendering   = roleNoLivePlayback,
            roleInspecting  = roleNoLivePlayback | roleNoClipEffectRenders | roleNoHostedPlugins
        };

        /** Where construction reports its progress; owned by the caller. */
        struct LoadProgress
        {
            std::atomic<float> progress { 0.0f };
            std::atomic<bool> completed { false };
            std::atomic<bool> cancelRequested { false };
        };

        /** What a caller passes to build an edit, through createEdit() or the
            constructor. The state is shared, not copied. */
        struct CreationOptions
        {
            Engine& engine;
            juce::ValueTree editState;                  ///< the EDIT tree
            ProjectItemID editProjectItemID;            ///< 0 for an edit outside any project
            int role = roleInteractive;                 ///< a set of Role flags
            LoadProgress* loadContext = nullptr;        ///< where construction reports progress
            int undoLevels = 30;

            /** Returns the edit's file; when empty, the file of the edit's project item is used. */
            std::function<juce::File()> editFileGetter;

            /** Turns a stored source path into a file; when empty, relative paths are
                taken from the edit file's folder. */
            std::function<juce::File (const juce::String&)> pathResolver;
        };

        /** Builds a new edit from a copy of the options. */
        static std::unique_ptr<Edit> createEdit (CreationOptions);

        //==============================================================================
        /** A small, never saved edit that plays an audio or MIDI file on its own, looped
            over its length, optionally following the tempo (and for audio the key) of
            editToMatch. MIDI plays through the given instrument states (the drum one for
            drum files). editToUpdate, when given, is emptied and reused. Null only when
            the edit cannot get its three audio tracks. Message thread. */
        static std::unique_ptr<Edit> createEditForPreviewingFile (Engine&, const juce::File&, const Edit* editToMatch,
                                                                  bool tempoMatch, bool pitchMatch, bool* couldMatchTempo,
                                                                  juce::ValueTree midiPreviewPlugin,
                                                                  juce::ValueTree midiDrumPreviewPlugin,
                                                                  bool forceMidiToDrums,
                                                                  std::unique_ptr<Edit> editToUpdate);

        /** As createEditForPreviewingFile for a clip preset or a pattern-generator preset
            (PROGRESSION, BASSPATTERN or CHORDPATTERN). */
        static std::unique_ptr<Edit> createEditForPreviewingPreset (Engine&, juce::ValueTree preset, const Edit* editToMatch,
                                                                    bool tempoMatch, bool* couldMatchTempo,
                                                                    juce::ValueTree midiPreviewPlugin,
                                                                    juce::ValueTree midiDrumPreviewPlugin,
                                                                    bool forceMidiToDrums,
                                                                    std::unique_ptr<Edit> editToUpdate);

        /** A preview edit holding a copy of the clip, with its edit's tempo, key and
            timecode format. */
        static std::unique_ptr<Edit> createEditForPreviewingClip (Clip&);

        /** An empty edit with one audio track playing to the default audio output. */
        static std::unique_ptr<Edit> createSingleTrackEdit (Engine&);

        //==============================================================================
        explicit Edit (const CreationOptions&);

        /** Reads the project item id from the state's "projectID" property. */
        Edit (Engine&, juce::ValueTree state, Role, LoadProgress*, int undoLevels);

        ~Edit() override;

        //==============================================================================
        Engine& engine;

        /** The EDIT tree; shared with whoever built the edit, never copied. */
        juce::ValueTree state;

        Engine& getEngine() const noexcept                          { return engine; }
        juce::ValueTree getState() const                            { return state; }
        juce::UndoManager& getUndoManager() noexcept                { return undoManager; }
        Role getRole() const noexcept                               { return role; }
        bool hasRole (int flags) const noexcept                     { return (role & flags) != 0; }

        /** True from construction until loading has finished. */
        bool isStillLoading() const noexcept                        { return isLoadInProgress.load(); }
        /** Another name of isStillLoading(), kept for the rack types, which ask by it. */
        bool isLoading() const noexcept                             { return isStillLoading(); }

        /** False until the last step of construction. */
        bool isFullyConstructedEdit() const noexcept                { return isFullyConstructed; }

        /** The longest an edit can be: 48 hours. */
        static constexpr double maximumLengthSeconds = 48.0 * 60.0 * 60.0;
        static TimeDuration getMaximumLength()                      { return TimeDuration::fromUnits (maximumLengthSeconds); }

        //==============================================================================
        /** The name of the edit's project item, or empty when there is none. */
        juce::String getName() const;

        juce::String getSelectableDescription() override;

        ProjectItemID getProjectItemID() const noexcept             { return projectItemID.load(); }

        /** Stores the id and writes its text into the state's "projectID" without undo. */
        void setProjectItemID (ProjectItemID);

        /** The edit's file (see CreationOptions::editFileGetter). */
        juce::File getEditFile() const;
        const std::function<juce::File()>& getEditFileGetter() const noexcept    { return editFileGetter; }

        /** The edit's own folder inside the engine's temporary folder, named after its
            project item id; created now when asked and missing. */
        juce::File getTempDirectory (bool createIfNeeded) const;

        /** Makes getTempDirectory() give this folder rather than the edit's own (a clip's
            preview edit uses the folder of the clip's edit, where its renders are); an
            empty file goes back to the own folder. */
        void setTempDirectory (const juce::File&);

        /** Turns a stored source path into a file (see CreationOptions::pathResolver). */
        juce::File resolvePath (const juce::String&) const;

        /** The file a clip's "source" text names: a project item's file (empty when the
            item is unknown), else the path through the edit's path resolver. */
        static juce::File resolveSourceFile (const Edit&, const juce::String& source);

        /** Whether a live audio clip of the edit (on a track, in a container clip or in
            any other owner) uses the file: as its source, its playback proxy or the
            output of one of its clip effects. Message thread. */
        bool areAnyClipsUsingFile (const AudioFile&) const;

        /** Stops the proxy renders still running for the edit's live audio clips and
            deletes their unfinished files; runs when the edit is destroyed. */
        void cancelAllProxyGeneratorJobs() const;

        /** Checks that the edit's freeze files still fit it: when there are none, when
            one was rendered for an output device that no longer exists, or when no track
            is frozen, all of them are deleted and every track is unfrozen. */
        void readFrozenTracksFiles();

        /** Renders the group-frozen tracks again, one freeze file per wave output device
            they play through, from the edit's start to 5 s past their end. Does nothing
            while the edit is rendering. Runs after a track's "frozen" changes. */
        void updateFrozenTracks();
        const std::function<juce::File (const juce::String&)>& getSourcePathResolver() const noexcept  { return sourcePathResolver; }

        //==============================================================================
        TempoSequence& getTempoSequence() const noexcept            { return *tempoSequence; }
        PitchSequence& getPitchSequence() const noexcept            { return *pitchSequence; }
        MarkerManager& getMarkerManager() const noexcept            { return *markerManager; }
        TrackCompManager& getTrackCompManager() const noexcept      { return *trackCompManager; }
        TransportControl& getTransport() const noexcept             { return *transportControl; }

        /** The edit's network tempo-sync object. It is made on the message thread while
            the edit is built, so any thread (the audio thread too) may ask for it. */
        AbletonLink& getAbletonLink() const noexcept                { return *abletonLink; }
        PluginList& getMasterPluginList() const noexcept            { return *masterPluginList; }
        PluginCache& getPluginCache() const noexcept                { return *pluginCache; }

        /** The top-level track list; only null while the edit is being built. */
        TrackList* getTrackList() const noexcept                    { return trackList.get(); }

        /** The master volume and pan plugin. */
        juce::ReferenceCountedObjectPtr<VolumeAndPanPlugin> getMasterVolumePlugin() const;

        /** The edit-wide macro knobs. */
        MacroParameterElement& getGlobalMacros() const noexcept;

        /** The edit's MIDI-controller to parameter mappings. */
        ParameterControlMappings& getParameterControlMappings() const noexcept     { return *parameterControlMappings; }

        /** The trees the edit keeps for other subsystems. */
        juce::ValueTree getAuxBusNamesState() const                 { return auxBusNamesState; }
        juce::ValueTree getControllerMappingsState() const          { return controllerMappingsState; }
        juce::ValueTree getAutomapState() const                     { return automapState; }
        juce::ValueTree getInputDevicesState() const                { return inputDevicesState; }

        /** Sets the master volume (a fader position) or pan (-1 .. 1), limited to the
            parameter's range; the parameter's listeners hear of it at once. */
        void setMasterFaderPosition (float position);
        void setMasterPanPosition (float pan);

        /** Switches the listed plugins off for low-latency monitoring and back on those
            that the previous call switched off and this one does not list. Plugins in
            neither list keep their state. */
        void setPluginsDisabledForLowLatency (const juce::Array<EditItemID>&);

        /** The name given to an aux bus, or an empty text. */
        juce::String getAuxBusName (int bus) const;

        /** Names an aux bus (at most 20 characters are kept); an empty name removes the
            bus's entry. Not undoable. */
        void setAuxBusName (int bus, const juce::String& name);

        /** The beats of count-in before recording, from the "countInMode" setting and
            the edit's first time signature. */
        int getCountInBeats() const;

        /** Calls initialiseFully() on every plugin of the edit, master volume included;
            the views call it once the edit has been built for them. */
        void initialiseAllPlugins();

        /** Tells every clip of the audio tracks and every plugin that the files their
            sources name may have changed, so that they resolve them again. */
        void sendSourceFileUpdate();

        /** Brings the live objects' state into the tree before it is written: stamps the
            application version, user and project, and has every plugin and every audio
            track's clips store their state. */
        void flushState();

        //==============================================================================
        /** Modifier clocks: registered and unregistered on the message thread, advanced
            once per processed block on the audio or a render thread. A clock is never
            removed while it is being advanced. */
        void registerModifierTimer (ModifierTimer&);
        void unregisterModifierTimer (ModifierTimer&);

        /** Advances every registered clock, in registration order. Never waits: while
            the message thread is changing the list, this block's advance is skipped. */
        void advanceModifierTimers (TimePosition editTime, int numSamples);

        //==============================================================================
        /** Tells every clip of every clip track that the tempo, key or chords changed. */
        void notifyClipsOfMusicalChange();

        /** Sets the format the edit's times are shown in (not undoable); the property
            panels showing this edit redraw. */
        void changeTimecodeFormat (TimecodeDisplayFormat);

        /** The format the edit's times are shown in. */
        TimecodeDisplayFormat getTimecodeFormat() const;

        //==============================================================================
        /** The MIDI input whose name is the stored timecode source (the last of equal
            names), else the first MIDI input; null when there are none. */
        MidiInputDevice* getCurrentMidiTimecodeSource() const;

        /** Stores the device's name as the timecode source (null removes it), updates
            the devices and restarts playback. */
        void setMidiTimecodeSource (MidiInputDevice*);

        /** Switches following MIDI timecode on or off. Switching on with no MIDI input
            to follow warns the user; the switch is stored all the same. */
        void enableTimecodeSync (bool);
        bool isTimecodeSyncEnabled() const                          { return midiTimecodeEnabled.get(); }

        /** The MIDI input (or output) whose name is the stored machine-control source
            (or destination); null when none has that name. */
        MidiInputDevice* getCurrentMidiMachineControlSource() const;
        MidiOutputDevice* getCurrentMidiMachineControlDest() const;

        /** Store the device's name (null removes it), update the devices and restart playback. */
        void setMidiMachineControlSource (MidiInputDevice*);
        void setMidiMachineControlDest (MidiOutputDevice*);

        /** Tells the device manager's MIDI devices which of them this edit takes
            timecode and machine control from or sends machine control to, and sets up
            the timecode generators of the open outputs for this edit. */
        void updateMidiTimecodeDevices();

        /** The offset added to the edit's time in the MIDI timecode it sends. */
        TimeDuration getMidiTimecodeOffset() const                  { return midiTimecodeOffset.get(); }

        /** Asks every plugin of the tracks, their clips and the master list (not the
            master volume) to follow the changed plugin. */
        void sendMirrorUpdateToAllPlugins (Plugin& changedPlugin) const;

        /** Sends the plugin's change to its mirrors 500 ms after its last change, so a
            burst of changes reaches them once. */
        void queueMirrorUpdate (Plugin&);

        /** Called when a plugin's state changed outside its parameters: the plugin is
            kept in a list until its state is written into its tree, and the edit is
            marked as changed 500 ms after the last such change. Ignored while loading. */
        void notePluginStateChanged (Plugin&);

        /** Writes the plugin's state into its tree now if it reported a change since
            it was last written; otherwise does nothing. */
        void flushPluginState (Plugin&);

        //==============================================================================
        /** Returns an id not used anywhere in the edit. The first call counts the ids
            of the state, of extraIDs and of the live tracks and clips; later calls count
            on from there. Safe on any thread: no id is ever handed out twice. */
        EditItemID createNewItemID (const juce::Array<EditItemID>& extraIDs);
        EditItemID createNewItemID();

        //==============================================================================
        /** An index from id to live object, not owning. Tracks and clips enter it when
            they are built and leave it when they are destroyed. Any thread. */
        template <typename ObjectType>
        class ItemCache
        {
        public:
            void add (ObjectType& object, EditItemID id)
            {
                const juce::ScopedLock sl (lock);
                items[id] = &object;
            }

            /** Removes the entry only when it still points at this object. */
            void remove (ObjectType& object, EditItemID id)
            {
                const juce::ScopedLock sl (lock);

                if (auto found = items.find (id); found != items.end() && found->second == &object)
                    items.erase (found);
            }

            ObjectType* find (EditItemID id) const
            {
                const juce::ScopedLock sl (lock);

                if (auto found = items.find (id); found != items.end())
                    return found->second;

                return nullptr;
            }

            juce::Array<ObjectType*> getObjects() const
            {
                const juce::ScopedLock sl (lock);
                juce::Array<ObjectType*> objects;

                for (auto& item : items)
                    objects.add (item.second);

                return objects;
            }

            juce::Array<EditItemID> getIDs() const
            {
                const juce::ScopedLock sl (lock);
                juce::Array<EditItemID> ids;

                for (auto& item : items)
                    ids.add (item.first);

                return ids;
            }

        private:
            juce::CriticalSection lock;
            std::map<EditItemID, ObjectType*> items;
        };

        ItemCache<Track> trackCache;
        ItemCache<Clip> clipCache;

        /** Makes the track kind of the state's type and initialises it; null for a
            state that is no track. */
        juce::ReferenceCountedObjectPtr<Track> createTrack (const juce::ValueTree&);

        /** As createTrack, but first gives the state a new id (without undo) when a live
            track already has its id; a track renumbered so drops a default name. */
        juce::ReferenceCountedObjectPtr<Track> createTrackObject (const juce::ValueTree&);

        /** Schedules updateTrackStatuses() on the message thread, unless the edit is
            loading or one is already pending. */
        void scheduleTrackStatusUpdate();

        /** Adds the state at the insert point through the undo manager and returns the
            track made for it; null when the track limit is reached or no track was made.
            The new track is selected in the selection manager, if one is given. */
        juce::ReferenceCountedObjectPtr<Track> insertTrack (TrackInsertPoint, juce::ValueTree newState, SelectionManager*);
        juce::ReferenceCountedObjectPtr<AudioTrack> insertNewAudioTrack (TrackInsertPoint, SelectionManager*);
        juce::ReferenceCountedObjectPtr<FolderTrack> insertNewFolderTrack (TrackInsertPoint, SelectionManager*, bool asSubmix);
        juce::ReferenceCountedObjectPtr<AutomationTrack> insertNewAutomationTrack (TrackInsertPoint, SelectionManager*);

        /** Moves the track's state to the destination; a track never moves into itself
            or one of its descendants. */
        void moveTrack (juce::ReferenceCountedObjectPtr<Track>, TrackInsertPoint destination);

        /** Cleans up what refers to the track, then removes its state through the undo
            manager. A track that is not in this edit is ignored. */
        void deleteTrack (Track*);

        /** Each makes its fixed track when it is missing; the marker, chord and master
            tracks also get their default name back. */
        void ensureArrangerTrack();
        void ensureTempoTrack();
        void ensureMarkerTrack();
        void ensureChordTrack();
        void ensureMasterTrack();

        //==============================================================================
        /** Calls the visitor on every track, depth first (each track before its
            sub-tracks); a false answer stops the walk. */
        void visitAllTracksRecursive (const std::function<bool (Track&)>&) const;

        /** Recursive as above, or only the top-level tracks. */
        void visitAllTracks (const std::function<bool (Track&)>&, bool recursive) const;

        /** Every track item of every track and the clips of the tracks' container
            clips; a false answer stops the walk. */
        void visitAllTrackItems (const std::function<bool (TrackItem&)>&) const;

        /** Tells every clip on every clip track that the tempo or the pitch changed. */
        void sendTempoChangeToClips() const;

        MasterTrack* getMasterTrack() const;
        TempoTrack* getTempoTrack() const;
        MarkerTrack* getMarkerTrack() const;
        ChordTrack* getChordTrack() const;
        ArrangerTrack* getArrangerTrack() const;

        bool areAnyTracksMuted() const;
        bool areAnyTracksSolo() const;
        bool areAnyTracksSoloIsolate() const;

        /** The clips directly on clip tracks whose "linkID" is this text, in depth-first
            track order. The index behind it is rebuilt after clips or link ids change. */
        juce::Array<Clip*> getClipsWithLinkID (const juce::String& linkID);

        /** The first clip with this id on any track or in a container clip on one. */
        Clip* findClipForID (EditItemID) const;

        /** The nearest clip boundary or other time of interest after (or before) the
            time, over all clip tracks; 0 for a negative time. */
        TimePosition getNextTimeOfInterest (TimePosition) const;
        TimePosition getPreviousTimeOfInterest (TimePosition) const;

        /** The live selection managers that work on this edit. */
        juce::Array<SelectionManager*> getSelectionManagers() const;

        /** The latest end of all clips on all tracks; cached until clips, tracks or the
            tempo change. */
        TimeDuration getLength() const;

        /** Makes room for the range: clips reaching over its start are split, and the
            clips, automation and (in the right order for the timecode format) the tempo
            points from its start on move later by its length. */
        void insertSpace (TimeRange);

        /** insertSpace() for a stretch of beats, measured at the tempo in force where
            the stretch starts. */
        void insertSpaceOfBeats (BeatRange);

        /** Every track re-checks its default name, then mute and solo are worked out again. */
        void updateTrackStatuses();

        /** Stores in every track whether it is heard, given the mute and solo states. */
        void updateMuteSoloStatuses();

        /** Appends audio tracks after the last top-level track until there are at least
            this many (or the track limit is reached). */
        void ensureNumberOfAudioTracks (int minimumNumber);

        /** Every automatable parameter of the edit (master volume and pan first). */
        juce::ReferenceCountedArray<AutomatableParameter> getAllAutomatableParameters (bool includeTrackParameters) const;

        //==============================================================================
        /** The edit's file metadata, read from its ID3VORBISMETADATA tree. */
        struct Metadata
        {
            juce::String artist, title, album, date, genre, comment, trackNumber;
        };

        Metadata getEditMetadata() const;

        /** Makes the file the edit's video, as an item of the edit's project. */
        void setVideoFile (const juce::File&, const juce::String& description);

        //==============================================================================
        /** Asks for the playback graph to be rebuilt soon. */
        void restartPlayback();

        /** True between a restartPlayback() and the rebuild it asked for. */
        bool isPlaybackRestartPending() const noexcept              { return shouldRestartPlayback.load(); }

        //==============================================================================
        /** Stamps the edit as significantly changed now and raises its changed flag. */
        void markAsChanged();

        /** Undoes or redoes one transaction, stopping a recording first. */
        void undoOrRedo (bool undo);

        /** While one lives, the undo manager starts no new transaction, so a
            multi-step operation ends up as one undo step. Message thread. */
        class UndoTransactionBlocker
        {
        public:
            explicit UndoTransactionBlocker (Edit&);
            ~UndoTransactionBlocker();

        private:
            juce::WeakReference<Edit> edit;
            JUCE_DECLARE_NON_COPYABLE (UndoTransactionBlocker)
        };

        /** Told that live MIDI for a track reached nothing that plays it; the views warn
            the user. The instance is null for MIDI from the track's own live path. */
        struct WastedMidiMessagesListener
        {
            virtual ~WastedMidiMessagesListener() = default;
            virtual void warnOfWastedMidiMessages (InputDeviceInstance*, Track*) = 0;
        };

        void addWastedMidiMessagesListener (WastedMidiMessagesListener*);
        void removeWastedMidiMessagesListener (WastedMidiMessagesListener*);

        /** Any thread: MIDI input threads report through this while the views come and go. */
        void warnOfWastedMidiMessages (InputDeviceInstance*, Track*);

        /** Carries out a pending playback restart. */
        void timerCallback() override;

        //==============================================================================
        /** Runs an owner's action once, on the message thread, once the edit has
            finished loading (checked every 10 ms). */
        template <typename OwnerType>
        class LoadFinishedCallback  : public juce::Timer
        {
        public:
            LoadFinishedCallback (OwnerType& o, Edit& e)  : owner (o), edit (e)
            {
                startTimer (10);
            }

            void timerCallback() override
            {
                if (edit.isStillLoading())
                    return;

                stopTimer();
                owner.editFinishedLoading();
            }

        private:
            OwnerType& owner;
            Edit& edit;
        };

        //==============================================================================
        /** Start and end of the count-in of the recording being started, in seconds. */
        std::atomic<double> countInStart { 0.0 }, countInEnd { 0.0 };

        bool isPreviewEdit = false;

        //==============================================================================
        /** Whether the state changed since the edit was built or last saved. */
        bool hasChanged() const noexcept                            { return changedSinceSaved.load(); }

        /** Delivers the undo manager's pending change notice, then clears the changed
            flag; a save calls it once the edit file is written. */
        void resetChangedStatus();

        /** True from loading until the changed flag has been cleared once, 200 ms after
            the edit was built, so that the last loading steps don't count as changes. */
        bool isChangeResetPending() const;

        //==============================================================================
        /** Marks a running offline render of the edit (see RenderStatusScope.h). */
        class RenderStatusScope;

        /** How many RenderStatusScopes of the edit live now. */
        int getNumCurrentRenders() const noexcept                   { return numRenders.load(); }
        bool isRendering() const noexcept                           { return getNumCurrentRenders() > 0; }

    private:
        //==============================================================================
        std::function<juce::File()> editFileGetter;
        std::function<juce::File (const juce::String&)> sourcePathResolver;
        juce::File tempDirectoryOverride;

        std::unique_ptr<TempoSequence> tempoSequence;
        std::unique_ptr<PitchSequence> pitchSequence;
        std::unique_ptr<MarkerManager> markerManager;
        std::unique_ptr<TrackCompManager> trackCompManager;

        juce::ValueTree inputDevicesState;
        juce::Array<EditItemID> lowLatencyDisabledPlugins;
        std::atomic<ProjectItemID> projectItemID;
        juce::ValueTree auxBusNamesState, controllerMappingsState, automapState;

        std::unique_ptr<PluginList> masterPluginList;
        juce::ReferenceCountedObjectPtr<VolumeAndPanPlugin> masterVolumePlugin;
        std::unique_ptr<TransportControl> transportControl;
        std::unique_ptr<AbletonLink> abletonLink;
        std::unique_ptr<PluginCache> pluginCache;
        std::unique_ptr<ParameterControlMappings> parameterControlMappings;

        // Edit-wide settings mirrored from the state
        juce::CachedValue<juce::String> lastSignificantChange;
        juce::CachedValue<juce::String> timecodeFormat;
        juce::CachedValue<bool> recordPunchInOut, endToEnd;
        juce::CachedValue<TimeDuration> midiTimecodeOffset;
        juce::CachedValue<bool> midiTimecodeEnabled, midiTimecodeIgnoringHours;
        juce::CachedValue<juce::String> midiTimecodeSourceDevice, midiMachineControlSourceDevice, midiMachineControlDestDevice;
        juce::CachedValue<float> clickTrackGain;
        juce::CachedValue<bool> clickTrackEnabled, clickTrackEmphasiseBars, clickTrackRecordingOnly;
        juce::CachedValue<juce::String> clickTrackDevice;
        juce::CachedValue<TimeDuration> masterFadeIn, masterFadeOut;
        juce::CachedValue<int> masterFadeInType, masterFadeOutType;
        juce::CachedValue<TimeDuration> videoOffset;
        juce::CachedValue<bool> videoMuted;
        juce::CachedValue<juce::String> videoSource;     // a ProjectItemID in its text form

        std::atomic<bool> isLoadInProgress { true };
        std::atomic<bool> shouldRestartPlayback { false };
        LoadProgress* loadProgress = nullptr;
        juce::UndoManager undoManager;

        bool isFullyConstructed = false;
        std::atomic<juce::uint64> nextID { 0 };
        juce::CriticalSection nextIDLock;
        Role role = roleInteractive;

        std::unique_ptr<TrackList> trackList;
        std::atomic<bool> trackStatusUpdatePending { false };
        bool isBeingDestroyed = false;  // set first thing in the destructor: no new deferred work

        juce::ListenerList<WastedMidiMessagesListener,
                           juce::Array<WastedMidiMessagesListener*, juce::CriticalSection>> wastedMidiMessagesListeners;

        struct GlobalMacros;
        std::unique_ptr<GlobalMacros> globalMacros;

        struct LinkedClipIndex;
        std::unique_ptr<LinkedClipIndex> linkedClipIndex;

        std::atomic<bool> changedSinceSaved { false };
        std::atomic<int> numRenders { 0 };

        struct ChangeWatcher;
        std::unique_ptr<ChangeWatcher> changeWatcher;

        struct TreeWatcher;
        std::unique_ptr<TreeWatcher> treeWatcher;

        struct UndoTransactionTimer;
        std::unique_ptr<UndoTransactionTimer> undoTransactionTimer;

        struct ChangeResetterTimer;
        std::unique_ptr<ChangeResetterTimer> changeResetterTimer;
        int undoTransactionBlockerCount = 0;

        mutable std::optional<TimeDuration> cachedLength;

        struct MirroredPluginUpdateTimer;
        std::unique_ptr<MirroredPluginUpdateTimer> mirroredPluginUpdateTimer;

        // Function 0 runs updateFrozenTracks after a track's "frozen" changed.
        quellmark_utilities::AsyncFunctionCaller frozenTrackCallback;

        struct PluginChangeTimer;
        std::unique_ptr<PluginChangeTimer> pluginChangeTimer;
        juce::Array<juce::WeakReference<Selectable>> pluginsWithChangedState;

        juce::CriticalSection modifierTimerLock;
        juce::Array<ModifierTimer*> modifierTimers;

        //==============================================================================
        void initialise();
        void initialiseTempoAndPitch();
        void loadOldTimeSigInfo();
        void initialiseTransportSettings();
        void initialiseVideo();
        void loadOldVideoInfo (const juce::ValueTree& videoState);
        void initialiseClickTrack();
        void initialiseMetadata();
        void initialiseMasterVolume();
        void initialiseTracks();
        void sortTopLevelChildren();
        void createFixedTracks();
        void removeEmptyClips();
        void ensureFixedTrack (const juce::Identifier& type, const juce::String& name, bool renameExisting);
        void loadFinished();

        juce::ValueTree getOrCreateChild (const juce::Identifier& type);
        juce::File getProjectItemFile() const;
        juce::File resolveAgainstEditFile (const juce::String&) const;
        juce::uint64 findFirstFreeID (const juce::Array<EditItemID>& extraIDs) const;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Edit)
        JUCE_DECLARE_NON_COPYABLE (Edit)
    };
}
