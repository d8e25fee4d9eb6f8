#pragma once

#include "engine/playback/graph/AudioNode.h"

#include <memory>
#include <vector>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Sums its inputs, each heard only inside the edit-time range it was added with;
        outside its range an input isn't asked to render at all.
    */
    class CombiningAudioNode  : public AudioNode
    {
    public:
        CombiningAudioNode();
        ~CombiningAudioNode() override;

        /** Takes ownership of the node, which plays within the time range. */
        void addInput (TimeRange, std::unique_ptr<AudioNode>);

        int getNumInputs() const noexcept           { return (int) inputs.size(); }

        void getNodeProperties (NodeProperties&) override;
        void prepareNodeToPlay (const NodePlayInfo&) override;
        bool shouldStayInTree (bool keepAudio, bool keepMidi) override;
        void releaseNodeResources() override;
        void visitTree (const std::function<void (AudioNode&)>& visitor) override;
        void beforeBlock (const BlockRenderContext&) override;
        bool isReady() override;
        void renderReplacing (const BlockRenderContext&) override;
        void renderMixing (const BlockRenderContext&) override;

    private:
        struct Input
        {
            TimeRange time;
            std::unique_ptr<AudioNode> node;
        };

        std::vector<Input> inputs;

        JUCE_DECLARE_NON_COPYABLE (CombiningAudioNode)
    };
}
