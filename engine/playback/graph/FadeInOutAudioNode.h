#pragma once

#include "engine/playback/graph/SingleInputAudioNode.h"
#include "engine/utilities/AudioFadeCurve.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        Fades its input in over one edit-time range and out over another, each along its
        own curve. With clearing on, the audio before a (non-empty) fade-in and after a
        (non-empty) fade-out is silenced.
    */
    class FadeInOutAudioNode  : public SingleInputAudioNode
    {
    public:
        FadeInOutAudioNode (std::unique_ptr<AudioNode> input,
                            TimeRange fadeIn, TimeRange fadeOut,
                            AudioFadeCurve::Type fadeInType, AudioFadeCurve::Type fadeOutType,
                            bool clearSamplesOutsideFade);

        void prepareNodeToPlay (const NodePlayInfo&) override;
        void renderReplacing (const BlockRenderContext&) override;
        void renderMixing (const BlockRenderContext&) override;

    private:
        const TimeRange fadeIn, fadeOut;
        const AudioFadeCurve::Type fadeInType, fadeOutType;
        const bool clearOutsideFades;
        juce::AudioBuffer<float> scratch;

        bool changesBlock (const BlockRenderContext&) const noexcept;
        void applyFades (const BlockRenderContext& part, TimeRange editTime) const;

        JUCE_DECLARE_NON_COPYABLE (FadeInOutAudioNode)
    };
}
