#pragma once

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileCache.h"
#include "engine/model/edit/ValueTreeObjectList.h"
#include "engine/model/export/RenderManager.h"
#include "engine/utilities/Time.h"

#include <memory>

namespace quellmark::engine
{
    class Edit;
    class AudioClipBase;

    //==============================================================================
    /** One WARPMARKER: pins a time of the source file to a time on the warped line. */
    class WarpMarker
    {
    public:
        /** Mirrors an existing WARPMARKER tree. */
        explicit WarpMarker (const juce::ValueTree&);

        /** A detached marker, as passed to WarpTimeManager::insertMarker. */
        WarpMarker (TimePosition sourceTime, TimePosition warpTime);

        juce::ValueTree state;
        juce::CachedValue<TimePosition> sourceTime, warpTime;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpMarker)
    };

    //==============================================================================
    /**
        Finds the transients (sharp rises of level) of a file in two passes: one to
        normalise its level, one to follow its envelope. Share one through
        WarpTimeManager; the times are read in jobFinished on the message thread.
    */
    class TransientDetectionJob  : public RenderManager::Job
    {
    public:
        TransientDetectionJob (Engine&, const AudioFile& source, float sensitivity);
        ~TransientDetectionJob() override;

        /** A running job for the same file and sensitivity, or a new one. */
        static juce::ReferenceCountedObjectPtr<TransientDetectionJob> getOrCreateDetectionJob (Engine&, const AudioFile& source, float sensitivity);

        /** The found times in seconds; read once the job has finished. */
        juce::Array<double> getTimes() const            { return transientTimes; }

        const AudioFile sourceFile;
        const float sensitivity;

    protected:
        bool setUpRender() override;
        bool renderNextBlock() override;
        bool completeRender() override;

    private:
        struct EnvelopeFollower
        {
            void process (float* samples, int numSamples) noexcept;

            float level = 0.0f, attack = 1.0f, release = 0.002f;
        };

        juce::int64 position = 0, totalLength = 0;
        int numChannels = 0;
        double sampleRate = 0.0;
        AudioFileCache::Reader::Ptr reader;
        EnvelopeFollower followers[3];
        float lastSample = 0.0f;
        juce::Array<double> transientTimes;
        juce::AudioBuffer<float> buffer, mono;
        float minSample = 0.0f, maxSample = 0.0f, gain = -1.0f, threshold = 0.0f;
        int holdOffLength = 0, holdOffCounter = 0;
        bool isNormalising = true;

        bool readBlock (int numSamples);
        void detectIn (int numSamples);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransientDetectionJob)
    };

    //==============================================================================
    /**
        The warp markers of one warped clip (or of one warp-time clip effect), kept in
        the owner's WARPTIME tree so they are saved and undone with the edit. Converts
        between source time and warped time, and offers the transients of the source
        as candidate marker positions.

        Message thread only.
    */
    class WarpTimeManager  : public juce::SingleThreadedReferenceCountedObject,
                             private RenderManager::Job::Listener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<WarpTimeManager>;

        /** For a warped clip: the markers live in the clip's state. */
        explicit WarpTimeManager (AudioClipBase&);

        /** For a clip effect: the markers live under the given tree. */
        WarpTimeManager (Edit&, const AudioFile& sourceFile, const juce::ValueTree& parentTree);

        ~WarpTimeManager() override;

        //==============================================================================
        void setSourceFile (const AudioFile&);
        AudioFile getSourceFile() const;

        /** The clip these markers belong to; null for a clip effect's manager. */
        AudioClipBase* getClip() const noexcept         { return clip; }

        //==============================================================================
        /** Inserts before the first marker whose warp time is not below the new one;
            returns the index. */
        int insertMarker (const WarpMarker&);

        /** Back to the two default markers at the start and end of the source. */
        void removeAllMarkers();

        /** Moves a marker, keeping the stretch to its neighbours within 0.10001 .. 19.9999;
            returns the warp time actually set. */
        TimePosition moveMarker (int index, TimePosition newWarpTime);

        /** Ignored for times of 0 or below. */
        void setWarpEndMarkerTime (TimePosition);
        TimePosition getWarpEndMarkerTime() const;

        const juce::Array<WarpMarker*>& getMarkers() const noexcept;
        int getNumMarkers() const noexcept              { return getMarkers().size(); }

        //==============================================================================
        TimePosition warpTimeToSourceTime (TimePosition) const;
        TimePosition sourceTimeToWarpTime (TimePosition) const;

        /** The parts of the range between consecutive markers' warp times. */
        juce::Array<TimeRange> getWarpTimeRegions (TimeRange) const;

        /** Changes whenever a marker or the end marker moves. */
        juce::int64 getHash() const;

        //==============================================================================
        const juce::Array<double>& getTransientTimes() const noexcept  { return transientTimes; }
        bool areTransientsFound() const noexcept        { return transientsFound; }

        /** Called by the edit's load-finished callback: starts transient detection. */
        void editFinishedLoading();

        Edit& edit;
        juce::ValueTree state;

    private:
        struct WarpMarkerList;

        AudioClipBase* clip = nullptr;
        AudioFile sourceFile;
        const bool usesStoredEndMarker, limitsEndMarkers;
        std::unique_ptr<WarpMarkerList> markers;
        // Held as one user of the job (see RenderManager::Job::removeUser).
        TransientDetectionJob* transientDetectionJob = nullptr;
        juce::Array<double> transientTimes;
        bool transientsFound = false;
        std::unique_ptr<juce::Timer> editLoadedCallback;

        void createMarkerList();
        void insertDefaultMarkers();
        void callWhenEditLoaded();
        void releaseDetectionJob();
        TimePosition getSourceEndTime() const;
        void jobFinished (RenderManager::Job&, bool completedOk) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpTimeManager)
    };
}
