#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/utilities/Time.h"

#include <functional>

namespace quellmark::engine
{
    class AudioNode;
    class OfflinePlayHead;
    class Plugin;
    struct BlockRenderContext;

    //==============================================================================
    /** What a node produces. */
    struct NodeProperties
    {
        bool hasAudio = false;
        bool hasMidi = false;
        int numberOfChannels = 0;
    };

    /** What a node is prepared for. */
    struct NodePlayInfo
    {
        TimePosition startTime;
        double sampleRate = 44100.0;
        int blockSizeSamples = 512;
        const juce::Array<AudioNode*>* rootNodes = nullptr;
        OfflinePlayHead* playhead = nullptr;
    };

    //==============================================================================
    /**
        A node of the block-based audio chain that renders proxies, comps and clip
        effects offline: a tree of nodes is prepared once on the message thread, then
        rendered block by block on one thread.

        renderReplacing and renderMixing run on the rendering thread: they take no lock
        and allocate nothing beyond what prepareNodeToPlay set up.
    */
    class AudioNode
    {
    public:
        AudioNode() = default;
        virtual ~AudioNode() = default;

        /** Adds this node's outputs to the properties (callers start from empty ones). */
        virtual void getNodeProperties (NodeProperties&) = 0;

        virtual void prepareNodeToPlay (const NodePlayInfo&) = 0;

        /** Whether the node is worth keeping when only audio or MIDI is wanted; a node
            may drop inputs that aren't. */
        virtual bool shouldStayInTree (bool keepAudio, bool keepMidi) = 0;

        virtual void releaseNodeResources() = 0;

        /** Calls the visitor on this node, then on its inputs. */
        virtual void visitTree (const std::function<void (AudioNode&)>& visitor) = 0;

        /** The plugin that this node runs, if any. */
        virtual Plugin* pluginOfNode()                              { return nullptr; }

        /** Called on every node once per block before any renders. */
        virtual void beforeBlock (const BlockRenderContext&)        {}

        /** Whether the node can render the coming block without missing data. */
        virtual bool isReady() = 0;

        /** Renders the block into the block's buffer region, replacing what is there. */
        virtual void renderReplacing (const BlockRenderContext&) = 0;

        /** Renders the block and adds it to the block's buffer region. */
        virtual void renderMixing (const BlockRenderContext&) = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE (AudioNode)
    };
}
