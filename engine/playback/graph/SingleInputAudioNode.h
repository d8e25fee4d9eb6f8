#pragma once

#include "engine/playback/graph/AudioNode.h"

#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /** A node with one owned input, to which it passes every operation it doesn't
        change itself. */
    class SingleInputAudioNode  : public AudioNode
    {
    public:
        explicit SingleInputAudioNode (std::unique_ptr<AudioNode> inputNode);
        ~SingleInputAudioNode() override;

        AudioNode& getInput() const noexcept         { return *input; }

        void getNodeProperties (NodeProperties&) override;
        void prepareNodeToPlay (const NodePlayInfo&) override;
        bool shouldStayInTree (bool keepAudio, bool keepMidi) override;
        void releaseNodeResources() override;
        void visitTree (const std::function<void (AudioNode&)>& visitor) override;
        Plugin* pluginOfNode() override;
        void beforeBlock (const BlockRenderContext&) override;
        bool isReady() override;
        void renderReplacing (const BlockRenderContext&) override;
        void renderMixing (const BlockRenderContext&) override;

    protected:
        std::unique_ptr<AudioNode> input;
    };
}
