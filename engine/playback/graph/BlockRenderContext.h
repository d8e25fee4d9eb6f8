#pragma once

#include "engine/playback/graph/AudioRenderContext.h"
#include "engine/playback/graph/LoopWrapSplit.h"
#include "engine/playback/graph/OfflinePlayHead.h"

namespace quellmark::engine
{
    class AudioNode;

    //==============================================================================
    /**
        The block that the offline audio nodes render: the block's fields plus what the
        nodes do with them: find the block's edit time, render it in parts where it
        wraps at the loop end, narrow it to a stretch of its samples, and render a node
        into a scratch buffer to add it to the block.

        Everything here may run on the rendering thread: nothing allocates.
    */
    struct BlockRenderContext  : public AudioRenderContext
    {
        /** The other bits of continuityFlags. */
        enum
        {
            contiguous      = 1,    ///< the block follows on from the previous one
            playheadJumped  = 2     ///< the play head moved since the previous block
        };

        BlockRenderContext() = default;

        /** The block's fields taken from another context, with the play head given. */
        BlockRenderContext (const AudioRenderContext& fields, OfflinePlayHead* playHead);

        void setPlayHead (OfflinePlayHead* newPlayHead) noexcept;
        OfflinePlayHead* getPlayHead() const noexcept       { return offlinePlayHead; }

        bool hasBuffer() const noexcept                     { return destBuffer != nullptr; }

        /** The block's edit time: one range, or two where it wraps at the play head's
            loop end. Without a play head the stream time is the edit time. */
        PlayHead::TimeWindow getEditTime() const noexcept;

        /** Calls renderSection (const BlockRenderContext& part, TimeRange editTime) once
            for the block, or once per part where it wraps at the loop end: the first part
            carries lastBlockBeforeLoop, the second firstBlockOfLoop, and the samples are
            divided in proportion to the parts' times. */
        template <typename SectionRenderer>
        void renderSplit (SectionRenderer&& renderSection) const
        {
            if (playhead == nullptr)
            {
                renderSection (*this, streamTime);
                return;
            }

            processSplitAtLoopWrap (*this, [this, &renderSection] (const AudioRenderContext& part, TimeRange editTime)
            {
                const BlockRenderContext block (part, offlinePlayHead);
                renderSection (block, editTime);
            });
        }

        /** The same block narrowed to numSamples of its samples from startOffset on,
            with its stream time and MIDI offset cut in proportion. */
        BlockRenderContext withSampleRange (int startOffset, int numSamples) const noexcept;

        /** Clears the block's region of the buffer. */
        void clearBuffer() const noexcept;

        /** Renders the node into the scratch buffer (renderReplacing), then adds that to the
            block's buffer. The scratch buffer must hold the block's channels and samples. */
        void addRenderedNode (AudioNode&, juce::AudioBuffer<float>& scratch) const;

    private:
        OfflinePlayHead* offlinePlayHead = nullptr;
    };
}
