#pragma once

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileCache.h"
#include "engine/playback/graph/AudioNode.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        Plays an audio file over an edit-time range through the audio file cache.

        At edit time t inside the range, the source plays from
        offset + (t - range start) * speed ratio seconds; with a loop range, that
        source time counts from the loop start and wraps at the loop end. Outside the
        range the node is silent. The level is a plain gain.
    */
    class WaveAudioNode  : public AudioNode
    {
    public:
        WaveAudioNode (const AudioFile&, TimeRange editTime, TimeDuration offset,
                       TimeRange loopSection, float level, double speedRatio,
                       const juce::AudioChannelSet& channelsToUse);
        ~WaveAudioNode() override;

        void getNodeProperties (NodeProperties&) override;
        void prepareNodeToPlay (const NodePlayInfo&) override;
        bool shouldStayInTree (bool keepAudio, bool keepMidi) override;
        void releaseNodeResources() override;
        void visitTree (const std::function<void (AudioNode&)>& visitor) override;
        bool isReady() override;
        void renderReplacing (const BlockRenderContext&) override;
        void renderMixing (const BlockRenderContext&) override;

    private:
        const AudioFile file;
        const TimeRange editTime;
        const TimeDuration offset;
        const TimeRange loopSection;
        const float level;
        const double speedRatio;
        const juce::AudioChannelSet channels;

        AudioFileCache::Reader::Ptr reader;
        double fileSampleRate = 0.0;
        juce::AudioBuffer<float> sourceBuffer, scratch;

        void renderSection (const BlockRenderContext& part, TimeRange sectionTime);
        void readResampled (const BlockRenderContext& part, int destStart, int numSamples,
                            double firstFrame, double framesPerSample, int timeoutMs);

        JUCE_DECLARE_NON_COPYABLE (WaveAudioNode)
    };
}
