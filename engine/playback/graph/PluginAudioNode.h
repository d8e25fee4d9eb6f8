#pragma once

#include "engine/playback/graph/AudioNode.h"
#include "engine/plugins/Plugin.h"

#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Runs a plugin over its input (or over silence when it has none).

        The plugin is prepared for playback at the first preparation and taken out of
        it again at release or, failing that, at destruction. A plugin with latency is
        fed input from that much later, so its output lines up with the stream.
    */
    class PluginAudioNode  : public AudioNode
    {
    public:
        PluginAudioNode (Plugin::Ptr, std::unique_ptr<AudioNode> input);
        ~PluginAudioNode() override;

        Plugin& getPlugin() const noexcept              { return *plugin; }
        AudioNode* getInput() const noexcept            { return input.get(); }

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

        /** Lets the plugin process the block, taking its automated values first when the
            block doesn't follow on from the previous one. */
        virtual void runPlugin (const BlockRenderContext&);

    private:
        Plugin::Ptr plugin;
        std::unique_ptr<AudioNode> input;
        bool hasAudio = false, hasMidi = false;
        bool initialised = false;
        double latencySeconds = 0.0;
        juce::AudioBuffer<float> scratch;

        bool shouldProcess (const BlockRenderContext&) const noexcept;
        void renderInput (const BlockRenderContext&);

        JUCE_DECLARE_NON_COPYABLE (PluginAudioNode)
    };
}
