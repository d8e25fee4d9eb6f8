#pragma once

#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/tracks/TrackOutput.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace quellmark::engine
{
    class LevelMeterPlugin;

    //==============================================================================
    /**
        The edit's ordinary track: audio and MIDI clips, a plugin chain and an output
        that goes to a device or into another audio track. Its state is a TRACK tree.

        Mute, solo, isolation and freezing are written without undo; the comp group is
        undoable.

        Message thread only, except pushLiveMidiMessage and the listener list it walks.
    */
    class AudioTrack  : public ClipTrack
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
        bool canContainPlugin (Plugin*) const override          { return true; }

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

        // Graph rebuilds add and remove listeners while MIDI threads push through the
        // list, so every use of it holds the list's lock: a push waits at most for an
        // add or remove, and a listener is never called once it has been removed.
        juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrack)
    };
}
