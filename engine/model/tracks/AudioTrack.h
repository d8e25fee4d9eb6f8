#pragma once

#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/tracks/TrackOutput.h"
#include "utilities/AsyncFunctionCaller.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <memory>

namespace quellmark::engine
{
    class LevelMeterPlugin;
    class MidiClip;

    //==============================================================================
    /**
        The edit's ordinary track: audio and MIDI clips, a plugin chain and an output
        that goes to a device or into another audio track. Its state is a TRACK tree.

        Mute, solo, isolation and freezing are written without undo; the comp group is
        undoable.

        Message thread only, except pushLiveMidiMessage and the listener list it walks.
    */
    class AudioTrack  : public ClipTrack,
                        private juce::Timer
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<AudioTrack>;

        AudioTrack (Edit&, const juce::ValueTree&);
        ~AudioTrack() override;

        //==============================================================================
        /** The stored name, or "Track" and the audio track number when there is none. */
        juce::String getName() const override;

        /** 1 plus the number of audio tracks before this one, depth first. */
        int getAudioTrackNumber() const;

        void initialise() override;

        /** Removes a stored name of the form "Track 12", so that the number is worked
            out again. */
        void resetDefaultName() override;

        juce::String getSelectableDescription() override;

        bool isAudioTrack() const override                      { return true; }
        /** Refuses VCA plugins, and a second freeze point plugin. */
        bool canContainPlugin (Plugin*) const override;

        /** "frozen" (the edit-wide freeze), "frozenIndividually", or either. */
        bool isFrozen (FreezeType) const override;
        void setFrozen (bool, FreezeType) override;

        bool isSidechainSource() const override;

        /** The audio tracks, then the submix folders, whose signal reaches this track. */
        juce::Array<Track*> getInputTracks() const override;

        //==============================================================================
        bool isMuted (bool includeMutingByDestination) const override;
        bool isSolo (bool includeIndirectSolo) const override;
        bool isSoloIsolate (bool includeIndirectSolo) const override;

        void setMute (bool) override;
        void setSolo (bool) override;
        void setSoloIsolate (bool) override;

        /** While tracks are soloed, a track fed by a soloed track is heard whatever its
            own mute and solo say. */
        bool isAudible (bool areAnyTracksSolo) const override;

        //==============================================================================
        TrackOutput& getOutput() const noexcept                 { return *output; }

        LevelMeterPlugin* getLevelMeterPlugin() const;

        //==============================================================================
        /** Whether another audio track's output reaches this one. */
        bool hasAnyTracksFeedingIn() const;

        /** The end of the last clip, or of the last clip of a track feeding in if later. */
        TimePosition getLengthIncludingInputTracks() const;

        /** Adds the track to the ghost tracks shown on this one's lane, or removes it. */
        void setTrackToGhost (AudioTrack*, bool shouldShow);
        juce::Array<AudioTrack*> getGhostTracks() const;

        //==============================================================================
        void setMaxNumOfInputs (int);

        /** Whether some input of the playback context plays live into this track. */
        bool receivesLiveInput() const;

        //==============================================================================
        bool canPlayAudio() const;
        bool canPlayMidi() const;

        /** Why the track's clips may not be heard; empty when there is nothing to say. */
        juce::String getPlaybackWarning() const;

        //==============================================================================
        /** The index of the first freeze point plugin in the list, or -1. */
        int getIndexOfFreezePoint() const;

        /** Where the "freezePoint" setting puts a new freeze point: 0 at the start, 1 just
            before the first volume-and-pan plugin (the default), 2 just after it; -1 for
            any other value or a chain without a volume-and-pan plugin. */
        int getIndexToInsertFreezePoint() const;

        /** Moves the track's freeze point to just after a plugin of its list; any other
            plugin is ignored. */
        void insertFreezePointAfterPlugin (Plugin*);

        /** Deletes every freeze point plugin of the list. */
        void removeFreezePoints();

        /** Asks for an individual freeze on the message thread soon, unless the track is
            group-frozen by then. */
        void freezeTrackAsync();

        /** Marks the plugins whose index lies in the range as frozen into the freeze file
            and every other one as live. */
        void setPluginsFrozen (juce::Range<int> indexRange);

        /** Renders the track, with every track feeding into it, up to its freeze point
            into its freeze file; the render runs while this thread waits. */
        void freezeTrack();

        /** Raised while a freeze point plugin switches the individual freeze itself, so
            that the unfreeze leaves that plugin where it is. */
        int freezePointChangeCount = 0;

        //==============================================================================
        /** The name the MIDI editor shows for a note on a channel (1-16): the track's own
            note map when it has one, else the first of its plugins, its destination track,
            the master plugins and finally the General MIDI names that answers. */
        juce::String getMidiNoteName (int note, int midiChannel, bool useSharps);

        /** Bank and program names along the same path, ending with the program-name set
            of a MIDI output device, or the General MIDI names. */
        juce::String getNameForBank (int bank);
        juce::String getNameForProgram (int program, int bank);

        /** The bank-select number for a bank index, from the program-name set of the MIDI
            device at the end of the chain of destinations; the index itself without one. */
        int getIdForBank (int bank) const;

        /** Whether the device at the end of the chain of destinations numbers its
            programs from 0. */
        bool areMidiPatchesZeroBased() const;

        /** Parses midiNoteMap: one "number name" entry per line, "//" starts a comment. */
        void updateMidiNoteMapCache();

        /** Shows "midiEditorOctaves" octaves of the 128 notes, centred. */
        void resetMidiViewRange();

        //==============================================================================
        /** Sounds a note through the live MIDI path (channel 0 plays on 1, above 16 on 16).
            Nothing sounds unless guide notes are wanted or forced; a note that already
            sounds is not sent again. An automatically released note stops 100 ms after
            the last such call. */
        void playPreviewNote (int note, juce::uint8 midiChannel, juce::uint8 velocity,
                              bool stopOtherNotesFirst, bool forceEvenIfGuideNotesAreOff, bool autorelease);

        /** Stops the preview notes, then sounds a chord of up to 7 notes when guide notes
            are wanted; larger chords only stop what was sounding. */
        void playGuideNotes (const juce::Array<int>& notes, juce::uint8 midiChannel, const juce::Array<int>& velocities);

        /** Sends a note-off for every preview note on the channel and forgets them. */
        void stopPreviewNotes (juce::uint8 midiChannel);

        //==============================================================================
        /** A receiver of live MIDI for a track, such as the playback node that plays it. */
        struct Listener
        {
            virtual ~Listener() = default;

            /** Sets wasUsed when the message was taken. Called on MIDI input threads. */
            virtual void injectLiveMidiMessage (AudioTrack&, const juce::MidiMessage&,
                                                int mpeSourceID, bool& wasUsed) = 0;
        };

        /** Any thread. Once removeListener returns, the listener is not being called and
            won't be called again, so it may be deleted at once. */
        void addListener (Listener*);
        void removeListener (Listener*);

        /** Hands the message to the listeners; when none takes it, the edit is told the
            message was wasted. Any thread. */
        void pushLiveMidiMessage (const juce::MidiMessage&, int mpeSourceID);

        /** Merges recorded MIDI (time stamps in edit seconds, moved by the offset) into
            the clip's current take, or without a clip into the first MIDI clip of the
            track that the messages overlap. The clip grows to hold the messages, with
            0.1 s to spare at either end. False, with nothing changed, when there is no
            such clip. The mode is a MidiRecordingMode. */
        bool mergeInMidiSequence (juce::MidiMessageSequence, TimePosition offset, MidiClip*, int mode);

        //==============================================================================
        juce::CachedValue<bool> solo, soloIsolate, muted, frozen, frozenIndividually;
        juce::CachedValue<juce::String> ghostTracks;
        juce::CachedValue<int> maxInputs, compGroup;
        juce::CachedValue<double> midiVisibleProportion, midiVerticalOffset;
        juce::CachedValue<juce::String> midiNoteMap;

    protected:
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    private:
        std::unique_ptr<TrackOutput> output;

        struct FreezeUpdater;
        std::unique_ptr<FreezeUpdater> freezeUpdater;

        class TrackMuter;
        std::unique_ptr<TrackMuter> trackMuter;     // at most one, while one is pending

        // Function 1: the audio clips with automatic crossfades recompute them.
        quellmark_utilities::AsyncFunctionCaller asyncCaller;

        void individualFreezeSwitchedOff();
        void performPendingPlaybackRestart();

        std::map<int, juce::String> midiNoteNames;
        juce::Array<int> previewNotes;

        void sendPreviewNoteOn (int note, juce::uint8 midiChannel, int velocity);
        void timerCallback() override;

        // Graph rebuilds add and remove listeners while MIDI threads push through the
        // list, so every use of it holds the list's lock: a push waits at most for an
        // add or remove, and a listener is never called once it has been removed.
        juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrack)
    };
}
