#pragma once

#include "engine/model/clips/Clip.h"
#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/LoopInfo.h"
#include "engine/model/clips/ClipLevel.h"
#include "engine/model/export/RenderManager.h"
#include "engine/timestretch/TimeStretcher.h"
#include "engine/utilities/ResamplingQuality.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "utilities/AsyncFunctionCaller.h"

namespace quellmark::engine
{
    class PluginList;
    class WarpTimeManager;
    class AudioSegmentList;
    class AudioFileWriter;
    class MelodyneFileReader;
    class ClipEffects;

    /** The base of the clips that play audio: wave, edit and container clips. */
    class AudioClipBase  : public Clip,
                           public RenderManager::Job::Listener,
                           protected juce::Timer
    {
        // Built by getCachedSegmentList for the source file beside it; null once dropped.
        // Declared first: building the members below adds trees to the clip's state, and
        // the notifications of those additions drop the list.
        std::unique_ptr<AudioSegmentList> cachedSegmentList;
        juce::File cachedSegmentListSource;

    public:
        AudioClipBase (const juce::ValueTree&, EditItemID, Type, ClipOwner&);
        ~AudioClipBase() override;

        /** Also completes the loop information (on the message thread) unless an undo
            or redo is bringing the clip back. */
        void initialise() override;

        bool isMidi() const override                    { return false; }
        bool canBeAddedTo (ClipOwner&) override;
        bool isMuted() const override                   { return level.mute.get(); }
        void setMuted (bool m) override                 { level.mute = m; }
        juce::Colour getDefaultColour() const override;

        /** Restarts the proxy check and tells listeners; every change of the clip's
            state ends here. */
        void changed() override;

        /** A new source changes what the clip plays, so its proxy is checked again. */
        void sourceMediaChanged() override;

        /** Records the new owner; the clip's plugins belong to the clip, not to a track. */
        void setParent (ClipOwner*) override;

        /** The edit's tempo or chords changed: what the clip plays may have to be
            rendered again. */
        void tempoOrPitchChanged() override;

        //==============================================================================
        /** The clip's own plugins, bound to the PLUGIN children of its state. */
        PluginList* getPluginList() override                    { return pluginList.get(); }
        Plugin::Array getAllPlugins() override;
        void sendMirrorUpdateToAllPlugins (Plugin&) const override;

        /** Adds a PATTERNGENERATOR child (with undo) when there is none. */
        PatternGenerator* getPatternGenerator() override;

        //==============================================================================
        float getGainDb() const                         { return level.dbGain.get(); }
        /** Clamped to -100..24 dB. */
        void setGainDecibels (float);

        float getPan() const                            { return level.pan.get(); }
        /** Values within 0.01 of the centre snap to it; clamped to -1..1. */
        void setPanPosition (float);

        /** The source channels that play; an empty set plays them all. */
        juce::AudioChannelSet getActiveChannels() const { return activeChannels; }
        bool isLeftChannelOn() const;
        bool isRightChannelOn() const;
        /** Switching the only active channel off switches the other one on. */
        void setLeftChannelOn (bool);
        void setRightChannelOn (bool);

        /** Reads "channels": "l" or "r" for one side, else channel abbreviations
            separated by blanks; unknown words are skipped. */
        static juce::AudioChannelSet channelSetFromText (const juce::String&);

        ResamplingQuality getResamplingQuality() const  { return resamplingQuality.get(); }
        void setResampling (ResamplingQuality);

        int getFadeInType() const                       { return fadeInType.get(); }
        int getFadeOutType() const                      { return fadeOutType.get(); }
        bool getAutoCrossfade() const                   { return autoCrossfade.get(); }
        int getFadeInBehaviour() const                  { return fadeInBehaviour.get(); }
        int getFadeOutBehaviour() const                 { return fadeOutBehaviour.get(); }
        float getBeatSensitivity() const                { return beatSensitivity.get(); }
        bool getAutoDetectBeats() const                 { return autoDetectBeats.get(); }
        bool getWarpTime() const                        { return warpTime.get(); }

        bool areEffectsVisible() const                  { return effectsVisible.get(); }
        /** Not an edit of the clip, so it isn't undoable. */
        void setEffectsVisible (bool v)                 { effectsVisible = v; }

        /** The stored stretch mode; retired modes are written as the default mode. */
        int getStretchMode() const                      { return elastiqueMode.get(); }
        void setStretchMode (int);

        /** The mode that rendering and playback use: without a stored mode, stretching
            is only switched on when the clip follows tempo or pitch or is pitched. */
        int getEffectiveStretchMode() const;

        TimeStretcher::ElastiqueProOptions getElastiqueProOptions() const   { return elastiqueOptions.get(); }
        void setElastiqueProOptions (const TimeStretcher::ElastiqueProOptions& o)  { elastiqueOptions = o; }

        /** Choices for the clip's pitch, from the highest: with a root note each names
            the note it gives. */
        juce::StringArray getPitchMenuTexts() const;

        /** "<None>" then the twelve pitch classes. */
        static juce::StringArray getRootNoteMenuTexts();

        /** True once a change has asked for the proxy check, until the check runs. */
        bool isProxyCheckPending() const                { return isTimerRunning(); }

        bool getAutoTempo() const                       { return autoTempo.get(); }

        /** Copies the Clip base's properties, then (from another audio clip) the audio
            clip's own ones, without undo. */
        void copyPropertiesFrom (Clip&) override;

        //==============================================================================
        /** The length of what the clip plays from its start: its source file's length
            by default. */
        virtual TimeDuration getSourceLength() const;

        /** The file the clip plays; by default its current source file. */
        virtual AudioFile getPlayedAudioFile() const;

        /** The file the clip's audio originally comes from. */
        virtual juce::File getOriginalFile() const              { return getCurrentSourceFile(); }

        /** Names what the clip renders (clips that render their source); by default
            the hash of the played file. */
        virtual juce::int64 getContentHash() const              { return getPlayedAudioFile().getHash(); }

        virtual AudioFileInfo getWaveInfo() const               { return getPlayedAudioFile().getInfo(); }

        /** Whether the clip's audio has to be rendered before it can play. */
        virtual bool wantsRenderedSource() const                { return false; }

        /** A job that renders the clip's audio into the file, holding one user for the
            caller; null for clips that render nothing. */
        virtual RenderManager::Job::Ptr createSourceRenderJob (const AudioFile&)    { return {}; }

        /** Called once the clip's render job has ended; tells the clip effects' listeners. */
        virtual void onSourceRenderDone();

        /** Progress text while the clip's audio renders; empty when nothing renders. */
        virtual juce::String getRenderStatusText()              { return {}; }

        /** Why the clip plays nothing; empty when nothing stands in its way. */
        virtual juce::String getClipStatusText()                { return {}; }

        /** Clip effects are refused for warped or reversed clips. */
        virtual bool allowsClipEffects() const                  { return ! (warpTime.get() || isReversed.get()); }

        /** Whether the clip uses the file: its played file, its playback proxy or the
            output of one of its clip effects. */
        virtual bool playsFile (const AudioFile&);

        /** Points the current source file at the render file for getContentHash() in the
            edit's temporary folder and starts a render when that file isn't there yet. */
        void updateSourceFile();

        /** The loop range in seconds; a loop in beats is converted at the tempo in force
            at the clip's start. */
        TimeRange getLoopRange() const;
        bool isLooping() const override;
        /** Melodyne does its own stretching, so a clip left to it can't loop. */
        bool canLoop() const override                           { return static_cast<int> (state[IDs::elastiqueMode]) != 5; }
        bool beatBasedLooping() const override                  { return autoTempo.get() && isLooping(); }
        BeatPosition getLoopStartBeats() const override         { return loopStartBeats.get(); }
        BeatDuration getLoopLengthBeats() const override        { return loopLengthBeats.get(); }

        //==============================================================================
        // Loops, speed and tempo following. A clip that follows the tempo ("autoTempo")
        // keeps its loop in beats, any other clip in seconds of its source as played at
        // its speed.

        /** The loop's start and length in seconds; a loop in beats is converted at the
            tempo in force at the clip's start. */
        TimePosition getLoopStart() const override;
        TimeDuration getLoopLength() const override;

        /** The loop in beats; a loop in seconds is converted at the clip's start. */
        BeatPosition getLoopStartInBeats() const;
        BeatDuration getLoopLengthInBeats() const;

        /** Start within 0 .. the source's played length, length within 0 .. 50 times
            that; a clip that follows the tempo stores the range in beats instead. */
        void setLoopRange (TimeRange) override;

        /** Start within 0 .. the loop info's beats, length within 0 .. twice that;
            switches tempo following on and the speed back to 1. */
        void setLoopRangeBeats (BeatRange) override;

        /** Loops the clip's content and makes the clip that many passes long. */
        void setNumberOfLoops (int) override;

        /** Turns one pass of the loop into the clip's content; nothing when the clip
            doesn't loop. */
        void disableLooping() override;

        /** Ignored while the clip follows the tempo; the loop is rescaled so that it
            keeps its place in the source. */
        void setSpeedRatio (double) override;

        /** Unlimited (the edit's limit) while looping, else what the source can fill. */
        TimeDuration getMaximumLength() override;

        /** Mirrors the loop range, offset and loop markers within the source, so that a
            reversed clip plays the same part of its audio. */
        void mirrorLoopSettings();

        /** Store the setting, then add (or drop) the beat points found in the source. */
        void setBeatDetection (bool);
        void setBeatDetectionSensitivity (float);

        /** A copy of the loop info without automatic loop points, with new ones found
            by energy peaks of the current source file when detect is true. Reads the
            whole marked region on the calling thread. */
        LoopInfo findBeatPoints (const LoopInfo&, bool detect, float sensitivity) const;

        void setProxyAllowed (bool);
        bool usesProxy() const                                  { return proxyAllowed.get(); }

        //==============================================================================
        /** Whether the clip plays a stretched or pitched copy of its source rendered in
            the background (a clip proxy). */
        bool requiresProxy() const;

        /** The file playback reads: the clip proxy, a plain copy of a source that is
            slow to read, or the played file itself. */
        AudioFile getPlaybackProxyFile();

        /** Names the clip proxy: covers everything that changes its audio. */
        juce::int64 computeProxyHash();

        /** The clip's segments in edit time without crossfades, built on first use and
            kept until something they depend on changes: the clip's state or any tree
            below it, its current source file, the edit's tempo or pitch. Message
            thread; the reference is valid until the clip next changes. */
        const AudioSegmentList& getCachedSegmentList();

        /** Called before the clip's playback is built: runs a pending proxy check now,
            or starts one when the proxy the clip needs isn't there yet. */
        void checkProxyReady();

        /** A copy of what a stretched proxy render needs, so that the render never
            touches the clip. */
        struct ProxyRenderingInfo
        {
            ProxyRenderingInfo();
            ~ProxyRenderingInfo();

            std::unique_ptr<AudioSegmentList> audioSegmentList;
            TimeRange clipTime;
            double speedRatio = 1.0;
            TimeStretcher::Mode mode = TimeStretcher::defaultMode;
            TimeStretcher::ElastiqueProOptions options;

            /** Stretches every segment and writes the crossfaded result; false when
                nothing could be rendered, a write failed or the job was stopped. */
            bool render (Engine&, const AudioFile& source, AudioFileWriter&,
                         juce::ThreadPoolJob*, std::atomic<float>& progress) const;

            JUCE_DECLARE_NON_COPYABLE (ProxyRenderingInfo)
        };

        bool getIsReversed() const                              { return isReversed.get(); }

        /** The job rendering the clip's audio, or null. */
        RenderManager::Job* getRenderJob() const noexcept       { return renderJob; }

        /** True when the last render ended without success; no further render starts
            on its own until the clip's render input changes. */
        bool hasRenderFailed() const noexcept                   { return lastRenderJobFailed; }

        /** Stops and drops the clip's render job, if any. */
        void cancelCurrentRender();

        /** The file the clip's source names, before any rendering of it. */
        virtual juce::File getOriginalSourceFile() const;
        AudioFileInfo getSourceFileInfo() const;
        /** The length of the original source file in seconds. */
        double getSourceSeconds() const;

        bool getAutoPitch() const                       { return autoPitch.get(); }
        int getAutoPitchMode() const                    { return autoPitchMode.get(); }
        float getTransposeSemiTones() const             { return (float) transpose.get(); }
        float getPitchChange() const                    { return pitchChange.get(); }

        /** The warp markers of this clip; made on first use for wave clips, none for
            other kinds. */
        juce::ReferenceCountedObjectPtr<WarpTimeManager> getWarpTimeManager();

        //==============================================================================
        // Media used, for exports and archives.

        /** The project items the clip plays (its takes, else its source) and the part of
            each that it uses; a clip that follows the tempo uses the whole file. */
        juce::Array<ItemReference> getReferencedItems() override;

        /** Only when the clip refers to exactly that one item: the clip plays the new
            item, its offset (or loop) moved back by the new start time. */
        void reassignReferencedItem (const ItemReference&, ProjectItemID, double newStartTime) override;

        /** The project items of the clip's takes, in take order; none by default. */
        virtual juce::Array<ProjectItemID> listTakeItems() const                { return {}; }

        /** Whether the played file carries the time at which it was recorded. */
        bool hasRecordedTimeReference() const;

        /** Moves the clip (keeping its length and offset) to the time at which its file
            was recorded, when the file knows it. */
        void moveToRecordedTime();

        //==============================================================================
        /** Why the plugin can't go on this clip, or an empty text when it can. */
        juce::String checkClipPluginInsert (const Plugin::Ptr&);

        /** Appends the plugin to the clip's plugins and selects it when a selection
            manager is given; false when the plugin is refused. */
        bool insertClipPlugin (const Plugin::Ptr&, SelectionManager*);
        bool addClipPlugin (const Plugin::Ptr& p, SelectionManager& sm) override    { return insertClipPlugin (p, &sm); }

        /** Adds an empty clip-effects chain, or removes the chain, after asking first
            when warn is true. */
        void setClipEffectsEnabled (bool enable, bool warn);

        /** The clip's effect chain: present while the state has EFFECTS and the clip
            allows effects. */
        ClipEffects* getClipEffects() const noexcept            { return clipEffects.get(); }

        /** Also has every clip effect write its live state into its tree. */
        void flushStateToValueTree() override;

        //==============================================================================
        /** Sets up the clip's Melodyne reader when its stretch mode is Melodyne's.
            Returns whether the clip can play through the ARA plugin; unless silent, a
            failure is logged and the user told why. */
        bool setUpMelodyneReader (bool silent);

        /** Shows this clip in the Melodyne editor, when a plugin is set up for it. */
        void openMelodyneEditor();

        /** Replaces the clip by a MIDI clip of the notes that Melodyne found in it. The
            clip is deleted when it is on a clip track, so don't use it afterwards. */
        void makeMidiClipFromMelodyne();

        MelodyneFileReader* getMelodyneFileReader() const noexcept              { return melodyneReader.get(); }

        //==============================================================================
        /** The fade lengths playback and rendering use: with "autoCrossfade" on and an
            overlapping neighbour, the overlap; otherwise the stored lengths, scaled down
            in proportion when together they are longer than the clip. */
        TimeDuration getFadeIn() const;
        TimeDuration getFadeOut() const;

        /** Kept within 0 and the clip's length; when both fades together would be longer
            than the clip, both are scaled so that they meet exactly. */
        void setFadeIn (TimeDuration);
        void setFadeOut (TimeDuration);

        enum class ClipDirection
        {
            previous = 0,
            next = 1
        };

        /** The neighbouring audio clip in the same owner that overlaps this clip's start
            (previous) or end (next) without lying inside it, or null. */
        AudioClipBase* getOverlappingClip (ClipDirection) const;

        /** Recomputes the automatic crossfade lengths from the overlapping neighbours,
            optionally updating those neighbours first. */
        void updateAutoCrossfades (bool updateOthers);

        /** Asks for updateAutoCrossfades on the message thread; several requests give one. */
        void updateAutoCrossfadesAsync (bool updateOthers)      { asyncFunctionCaller.updateAsync (updateOthers ? 1 : 0); }

        /** Scales the stored and the automatic fades down when together they are longer
            than the clip. */
        void shrinkFadesToFit();

        /** Lengthens each stored fade to at least 5 ms, so the clip's edges don't click. */
        void raiseShortFades();

        /** Writes the fade-in (or fade-out) into the track's volume automation and clears
            the clip's fade; asks before replacing existing automation. */
        void copyFadeToAutomation (bool fadeIn);

        /** Gain, pan and mute, shared with playback. */
        ClipLevel level;

        /** The loop metadata of the clip's source, in the state's LOOPINFO child. */
        LoopInfo loopInfo;

    protected:
        /** Fills in what the loop information lacks; run once the clip is initialised. */
        virtual void fillLoopInfoDefaults() {}

        /** Gives the loop information the time signature at the clip's start where it
            has none. */
        void fillLoopInfoTimeSignature();

        /** Writes a loop in beats, which plays at the edit's tempo: the speed goes back to
            1 and auto-tempo turns on. Nothing changes when the loop is already this one. */
        void writeBeatLoop (BeatPosition start, BeatDuration length);

        juce::CachedValue<bool> autoTempo, proxyAllowed, isReversed, warpTime;
        juce::CachedValue<TimeDuration> fadeIn, fadeOut;
        juce::CachedValue<BeatPosition> loopStartBeats;
        juce::CachedValue<BeatDuration> loopLengthBeats;
        juce::CachedValue<TimePosition> loopStart;
        juce::CachedValue<TimeDuration> loopLength;
        juce::CachedValue<juce::String> channels;
        juce::CachedValue<int> fadeInType, fadeOutType, fadeInBehaviour, fadeOutBehaviour,
                               transpose, elastiqueMode, autoPitchMode;
        juce::CachedValue<bool> autoCrossfade, autoPitch, autoDetectBeats, effectsVisible;
        juce::CachedValue<float> pitchChange, beatSensitivity;
        juce::CachedValue<ResamplingQuality> resamplingQuality;
        juce::CachedValue<TimeStretcher::ElastiqueProOptions> elastiqueOptions;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
        void valueTreeParentChanged (juce::ValueTree&) override;

        /** Set when the last render ended without success, so it isn't retried at once;
            clips whose render input changes clear it. */
        bool lastRenderJobFailed = false;

        /** The render check: starts the render that the clip needs once the edit has
            loaded, and checks again while the rendered file can't be read yet. */
        void timerCallback() override;

        void jobFinished (RenderManager::Job&, bool completedOk) override;

        /** Carries an existing loop over between seconds and beats when "autoTempo" has
            just been switched; run from the property reaction. */
        void convertLoopForAutoTempoChange();

    private:
        // Holds one user of the job (see RenderManager::Job::removeUser).
        RenderManager::Job* renderJob = nullptr;

        /** The edit's tempo at the clip's start, in beats per second. */
        double getBeatsPerSecondAtStart() const;

        void releaseRenderJob();

        juce::AudioChannelSet activeChannels;
        std::unique_ptr<PluginList> pluginList;
        std::unique_ptr<PatternGenerator> patternGenerator;

        void setChannelOn (juce::AudioChannelSet::ChannelType, bool shouldBeOn);
        void startProxyCheck();
        void syncClipEffects();
        std::unique_ptr<ClipEffects> clipEffects;
        bool isInLoopInfo (const juce::ValueTree&) const;
        static int getSupportedStretchMode (int);
        juce::ReferenceCountedObjectPtr<WarpTimeManager> warpTimeManager;
        juce::ReferenceCountedObjectPtr<MelodyneFileReader> melodyneReader;

        // The playback file the last proxy check settled on.
        AudioFile lastProxy;
        void dropCachedSegmentList() noexcept;

        // The crossfade lengths taken from overlapping neighbours; never stored.
        TimeDuration autoFadeIn, autoFadeOut;

        // Function 0 updates this clip's automatic crossfades, 1 also its neighbours'.
        // Mutable because a reader of a fade length runs a pending update first.
        mutable quellmark_utilities::AsyncFunctionCaller asyncFunctionCaller;
        void runPendingCrossfadeUpdates() const;
        TimeDuration getFade (bool isFadeIn) const;

        /** Writes one fade, scaling both when together they would pass the clip's end. */
        void writeFade (juce::CachedValue<TimeDuration>& fade, juce::CachedValue<TimeDuration>& otherFade,
                        TimeDuration requested);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioClipBase)
    };
}
