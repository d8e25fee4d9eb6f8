#include "engine/playback/graph/PluginAudioNode.h"

#include "engine/playback/graph/BlockRenderContext.h"

namespace quellmark::engine
{
    PluginAudioNode::PluginAudioNode (Plugin::Ptr p, std::unique_ptr<AudioNode> inputNode)
        : plugin (std::move (p)), input (std::move (inputNode))
    {
        jassert (plugin != nullptr);
    }

    PluginAudioNode::~PluginAudioNode()
    {
        if (initialised)
            plugin->baseClassDeinitialise();
    }

    void PluginAudioNode::getNodeProperties (NodeProperties& props)
    {
        NodeProperties inputProps;

        if (input != nullptr)
            input->getNodeProperties (inputProps);

        const int numChannels = juce::jmax (inputProps.numberOfChannels,
                                            plugin->getNumOutputChannelsGivenInputs (inputProps.numberOfChannels));
        hasAudio = inputProps.hasAudio || plugin->producesAudioWhenNoAudioInput();
        hasMidi = inputProps.hasMidi || plugin->takesMidiInput();

        props.hasAudio = props.hasAudio || hasAudio;
        props.hasMidi = props.hasMidi || hasMidi;
        props.numberOfChannels = juce::jmax (props.numberOfChannels, numChannels);
    }

    void PluginAudioNode::prepareNodeToPlay (const NodePlayInfo& info)
    {
        if (initialised)
            return;

        initialised = true;
        plugin->baseClassInitialise ({ info.startTime, info.sampleRate, info.blockSizeSamples });
        latencySeconds = plugin->getLatencySeconds();

        NodeProperties props;
        getNodeProperties (props);
        // Slack beyond the block size for renderers whose buffers carry some.
        scratch.setSize (juce::jmax (2, props.numberOfChannels), info.blockSizeSamples + 256);

        if (input != nullptr)
            input->prepareNodeToPlay (info);
    }

    bool PluginAudioNode::shouldStayInTree (bool keepAudio, bool keepMidi)
    {
        const bool wantsMidi = plugin->takesMidiInput() || plugin->isSynth();

        if (input != nullptr && input->shouldStayInTree (keepAudio, keepMidi || wantsMidi))
            return true;

        return wantsMidi || ! plugin->noTail();
    }

    void PluginAudioNode::releaseNodeResources()
    {
        if (! initialised)
            return;

        if (input != nullptr)
            input->releaseNodeResources();

        initialised = false;
        plugin->baseClassDeinitialise();
    }

    void PluginAudioNode::visitTree (const std::function<void (AudioNode&)>& visitor)
    {
        visitor (*this);

        if (input != nullptr)
            input->visitTree (visitor);
    }

    Plugin* PluginAudioNode::pluginOfNode()
    {
        return plugin.get();
    }

    void PluginAudioNode::beforeBlock (const BlockRenderContext& rc)
    {
        plugin->prepareForNextBlock (rc.getEditTime().range1.getStart());

        if (input != nullptr)
            input->beforeBlock (rc);
    }

    bool PluginAudioNode::isReady()
    {
        return input == nullptr || input->isReady();
    }

    bool PluginAudioNode::shouldProcess (const BlockRenderContext& rc) const noexcept
    {
        return plugin->isEnabled() && (rc.isRendering || ! plugin->frozen.get());
    }

    void PluginAudioNode::renderInput (const BlockRenderContext& rc)
    {
        if (input != nullptr)
            input->renderReplacing (rc);
        else
            rc.clearBuffer();
    }

    void PluginAudioNode::renderReplacing (const BlockRenderContext& rc)
    {
        if ((rc.continuityFlags & BlockRenderContext::playheadJumped) != 0)
            plugin->reset();

        if (! shouldProcess (rc))
        {
            renderInput (rc);
            return;
        }

        if (latencySeconds > 0.0)
        {
            // Feeding the plugin audio from later takes its delay out of the result.
            auto ahead = rc;
            ahead.streamTime = rc.streamTime + TimeDuration::fromUnits (latencySeconds);
            renderInput (ahead);
            runPlugin (ahead);
            return;
        }

        renderInput (rc);
        runPlugin (rc);
    }

    void PluginAudioNode::renderMixing (const BlockRenderContext& rc)
    {
        if (shouldProcess (rc))
        {
            rc.addRenderedNode (*this, scratch);
            return;
        }

        if ((rc.continuityFlags & BlockRenderContext::playheadJumped) != 0)
            plugin->reset();

        if (input != nullptr)
            input->renderMixing (rc);
    }

    void PluginAudioNode::runPlugin (const BlockRenderContext& rc)
    {
        const auto window = rc.getEditTime();
        // A block that wraps at the loop end still counts from where it starts.
        const auto editTime = window.isSplit ? TimeRange (window.range1.getStart(), rc.streamTime.getLength())
                                             : window.range1;

        if ((rc.continuityFlags & BlockRenderContext::contiguous) == 0)
            plugin->updateParametersAtTime (editTime.getStart());

        PluginRenderContext prc;
        prc.destBuffer = rc.destBuffer;
        prc.destBufferChannels = rc.destBufferChannels;
        prc.bufferStartSample = rc.bufferStartSample;
        prc.bufferNumSamples = rc.bufferNumSamples;
        prc.bufferForMidiMessages = rc.bufferForMidiMessages;
        prc.midiBufferOffset = rc.midiBufferOffset;
        prc.editTime = editTime;
        prc.isPlaying = rc.playhead != nullptr && rc.playhead->getSpeed() != 0.0;

        if (auto* offlinePlayHead = rc.getPlayHead())
            prc.isScrubbing = offlinePlayHead->isScrubbing();

        prc.isRendering = rc.isRendering;
        prc.allowBypassedProcessing = false;
        plugin->applyToBufferWithAutomation (prc);
    }
}
