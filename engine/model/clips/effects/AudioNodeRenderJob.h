#pragma once

#include "engine/model/clips/effects/ClipEffect.h"

#include <memory>

namespace quellmark::engine
{
    class AudioNode;

    //==============================================================================
    /**
        Renders an effect by playing a small tree of offline audio nodes over the source
        and recording what the root node produces, block by block, into a temporary file
        beside the destination. The temporary file replaces the destination only when
        the whole source length has been written; otherwise it is deleted and the
        destination is left as it was.

        With pre-roll, whole blocks worth at least that many seconds are rendered before
        time 0 and thrown away, so that effects with latency or memory have settled when
        the first written sample is rendered.
    */
    class AudioNodeRenderJob  : public ClipEffect::ClipEffectRenderJob
    {
    public:
        AudioNodeRenderJob (Engine&, const AudioFile& destination, const AudioFile& source,
                            juce::int64 blockSize, std::unique_ptr<AudioNode> rootNode,
                            double prerollSeconds);
        ~AudioNodeRenderJob() override;

        /** Builds the render context and prepares the nodes on the message thread,
            waiting for it. */
        bool setUpRender() override;
        bool renderNextBlock() override;
        bool completeRender() override;

        /** The block state of a running render: writer, play head, buffer and position. */
        struct RenderContext;

    private:
        std::unique_ptr<AudioNode> node;
        std::unique_ptr<RenderContext> context;
        const double prerollSeconds;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNodeRenderJob)
    };
}
