#pragma once

#include "engine/playback/graph/AudioNode.h"
#include "engine/playback/graph/BlockRenderContext.h"

#include <functional>

namespace quellmark::testing
{
    /** Plays a constant value on every channel; notes the blocks it was asked for. */
    struct ConstantNode  : public engine::AudioNode
    {
        explicit ConstantNode (float v) : value (v) {}

        void getNodeProperties (engine::NodeProperties& p) override
        {
            p.hasAudio = true;
            p.numberOfChannels = juce::jmax (p.numberOfChannels, 2);
        }

        void prepareNodeToPlay (const engine::NodePlayInfo&) override    {}
        bool shouldStayInTree (bool keepAudio, bool) override           { return keepAudio; }
        void releaseNodeResources() override                            {}
        void visitTree (const std::function<void (engine::AudioNode&)>& v) override  { v (*this); }
        bool isReady() override                                         { return true; }

        void renderReplacing (const engine::BlockRenderContext& rc) override
        {
            ++numRenders;

            for (int c = 0; c < rc.destBuffer->getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (rc.destBuffer->getWritePointer (c, rc.bufferStartSample),
                                                   value, rc.bufferNumSamples);
        }

        void renderMixing (const engine::BlockRenderContext& rc) override
        {
            ++numRenders;

            for (int c = 0; c < rc.destBuffer->getNumChannels(); ++c)
                juce::FloatVectorOperations::add (rc.destBuffer->getWritePointer (c, rc.bufferStartSample),
                                                  value, rc.bufferNumSamples);
        }

        float value;
        int numRenders = 0;
    };

    /** Renders the node from stream time 0 in blocks, at the given rate, with the play
        head playing from 0, as an offline render does; returns the first channel. */
    inline juce::AudioBuffer<float> renderNode (engine::AudioNode& node, engine::OfflinePlayHead& playHead,
                                                double sampleRate, int numSamples, int blockSize,
                                                float initialValue = 0.0f, bool mixing = false)
    {
        using namespace engine;

        NodePlayInfo info;
        info.sampleRate = sampleRate;
        info.blockSizeSamples = blockSize;
        info.playhead = &playHead;
        node.prepareNodeToPlay (info);

        juce::AudioBuffer<float> out (2, numSamples);
        juce::AudioBuffer<float> block (2, blockSize);

        BlockRenderContext rc;
        rc.setPlayHead (&playHead);
        rc.destBuffer = &block;
        rc.destBufferChannels = juce::AudioChannelSet::stereo();
        rc.isRendering = true;
        rc.continuityFlags = BlockRenderContext::playheadJumped;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = juce::jmin (blockSize, numSamples - start);
            rc.streamTime = { TimePosition::fromUnits (start / sampleRate), TimePosition::fromUnits ((start + n) / sampleRate) };
            rc.bufferNumSamples = n;
            block.clear();

            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), initialValue, n);

            node.beforeBlock (rc);

            if (mixing)
                node.renderMixing (rc);
            else
                node.renderReplacing (rc);

            out.copyFrom (0, start, block, 0, 0, n);
            out.copyFrom (1, start, block, 1, 0, n);
            rc.continuityFlags = BlockRenderContext::contiguous;
        }

        node.releaseNodeResources();
        return out;
    }
}
