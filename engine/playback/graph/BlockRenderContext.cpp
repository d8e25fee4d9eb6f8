#include "engine/playback/graph/BlockRenderContext.h"

#include "engine/playback/graph/AudioNode.h"

namespace quellmark::engine
{
    BlockRenderContext::BlockRenderContext (const AudioRenderContext& fields, OfflinePlayHead* playHead)
        : AudioRenderContext (fields)
    {
        setPlayHead (playHead);
    }

    void BlockRenderContext::setPlayHead (OfflinePlayHead* newPlayHead) noexcept
    {
        offlinePlayHead = newPlayHead;
        playhead = newPlayHead;
    }

    PlayHead::TimeWindow BlockRenderContext::getEditTime() const noexcept
    {
        if (playhead == nullptr)
        {
            PlayHead::TimeWindow window;
            window.range1 = streamTime;
            return window;
        }

        return playhead->getTimeWindow (streamTime);
    }

    BlockRenderContext BlockRenderContext::withSampleRange (int startOffset, int numSamples) const noexcept
    {
        jassert (startOffset >= 0 && numSamples >= 0 && startOffset + numSamples <= bufferNumSamples);

        auto part = *this;

        if (bufferNumSamples > 0)
        {
            const auto length = streamTime.getLength();
            const auto start = streamTime.getStart() + length * ((double) startOffset / bufferNumSamples);
            const auto end = streamTime.getStart() + length * ((double) (startOffset + numSamples) / bufferNumSamples);
            part.streamTime = { start, end };
            part.midiBufferOffset = midiBufferOffset + (start - streamTime.getStart()).inUnits();
        }

        part.bufferStartSample = bufferStartSample + startOffset;
        part.bufferNumSamples = numSamples;
        return part;
    }

    void BlockRenderContext::clearBuffer() const noexcept
    {
        if (destBuffer != nullptr && bufferNumSamples > 0)
            destBuffer->clear (bufferStartSample, bufferNumSamples);
    }

    void BlockRenderContext::addRenderedNode (AudioNode& node, juce::AudioBuffer<float>& scratch) const
    {
        if (destBuffer == nullptr || bufferNumSamples <= 0)
        {
            node.renderMixing (*this);
            return;
        }

        const int numChannels = destBuffer->getNumChannels();

        // Sized in prepareNodeToPlay; growing here would allocate on the rendering thread.
        jassert (scratch.getNumChannels() >= numChannels && scratch.getNumSamples() >= bufferNumSamples);
        scratch.setSize (juce::jmax (numChannels, scratch.getNumChannels()),
                         juce::jmax (bufferNumSamples, scratch.getNumSamples()),
                         false, false, true);

        auto inner = *this;
        inner.destBuffer = &scratch;
        inner.bufferStartSample = 0;
        node.renderReplacing (inner);

        for (int c = 0; c < numChannels; ++c)
            destBuffer->addFrom (c, bufferStartSample, scratch, c, 0, bufferNumSamples);
    }
}
