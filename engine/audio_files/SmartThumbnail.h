#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "engine/audio_files/AudioFile.h"

#include <atomic>
#include <memory>

namespace quellmark::engine
{
    class Edit;
    class Engine;

    /** While false (the main window is minimised), smart thumbnails only note that they
        need loading and try again later, so a hidden window doesn't read audio files. */
    inline std::atomic<bool> thumbnailGenerationEnabled { true };

    //==============================================================================
    /**
        The thumbnail a view creates for an audio file. It wraps the thumbnail that the
        user-interface behaviour supplies, loads it in the background through the
        engine's thumbnail cache, keeps it up to date when the file changes on disk or
        while a proxy of it is rendered, and repaints the given component as it goes.

        Create, use and destroy it on the message thread; the audio file manager may
        release its file from other threads.
    */
    class SmartThumbnail  : public juce::AudioThumbnailBase,
                            private juce::Timer
    {
    public:
        /** The edit may be null; a thumbnail of an edit keeps its data in the edit's
            temporary folder. */
        SmartThumbnail (Engine&, const AudioFile&, juce::Component& componentToRepaint, Edit* edit);
        ~SmartThumbnail() override;

        const AudioFile& getAudioFile() const noexcept     { return file; }
        Edit* getEdit() const noexcept                      { return edit; }

        /** Shows another file; nothing happens when it is the same file. */
        void setNewFile (const AudioFile&);

        /** Starts loading the file again from scratch. */
        void audioFileChanged();

        /** Lets go of the file's reader; the thumbnail tries to load again a little later. */
        void releaseFile();

        /** How much of the file the thumbnail has read, 0 to 1. */
        double getProportionComplete() const;

        //==============================================================================
        void clear() override;
        bool setSource (juce::InputSource*) override;
        void setReader (juce::AudioFormatReader*, juce::int64 hashCode) override;
        bool loadFrom (juce::InputStream&) override;
        void saveTo (juce::OutputStream&) const override;
        int getNumChannels() const noexcept override;
        double getTotalLength() const noexcept override;
        void drawChannel (juce::Graphics&, const juce::Rectangle<int>& area, double startTimeSeconds,
                          double endTimeSeconds, int channelNum, float verticalZoomFactor) override;
        void drawChannels (juce::Graphics&, const juce::Rectangle<int>& area, double startTimeSeconds,
                           double endTimeSeconds, float verticalZoomFactor) override;
        bool isFullyLoaded() const noexcept override;
        juce::int64 getNumSamplesFinished() const noexcept override;
        float getApproximatePeak() const override;
        void getApproximateMinMax (double startTime, double endTime, int channelIndex,
                                   float& minValue, float& maxValue) const noexcept override;
        juce::int64 getHashCode() const override;

        void reset (int numChannels, double sampleRate, juce::int64 totalSamplesInSource) override;
        void addBlock (juce::int64 sampleNumberInSource, const juce::AudioBuffer<float>& newData,
                       int startOffsetInBuffer, int numSamples) override;

        Engine& engine;

    private:
        AudioFile file;
        Edit* const edit;
        std::unique_ptr<juce::AudioThumbnailBase> thumbnail;
        juce::Component& component;

        bool wasGeneratingProxy = false;
        std::atomic<bool> thumbnailIsInvalid { true };
        float lastProgress = 0.0f;

        static constexpr int samplesPerThumbnailSample = 256;
        static constexpr int firstTickMs = 10, pollIntervalMs = 200, afterReleaseMs = 400;

        void createReader();
        bool isGeneratingProxy() const;
        bool fileExists() const;
        void timerCallback() override;

        JUCE_DECLARE_WEAK_REFERENCEABLE (SmartThumbnail)
        JUCE_DECLARE_NON_COPYABLE (SmartThumbnail)
    };
}
