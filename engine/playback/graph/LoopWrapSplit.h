#pragma once

#include "engine/playback/graph/AudioRenderContext.h"
#include "engine/playback/graph/PlayHead.h"

#include <algorithm>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Splits a block at the loop wrap for nodes that work on timeline ranges rather
        than on samples: when a block covers the loop end and then the loop start again,
        processSection is called once for each part, with a context narrowed to that
        part's samples and the part's timeline range; otherwise once for the whole block.

        The continuity flags tell each part's place in the loop: a part that ends at the
        loop end carries lastBlockBeforeLoop, and one that starts at the loop start
        carries firstBlockOfLoop alone.

        processSection is called as processSection (const AudioRenderContext&, TimeRange).
        The context must have a play head. Allocates nothing; safe on the audio thread.
    */
    template <typename ProcessSection>
    void processSplitAtLoopWrap (const AudioRenderContext& rc, ProcessSection&& processSection)
    {
        jassert (rc.playhead != nullptr);
        auto& playhead = *rc.playhead;
        constexpr double tolerance = PlayHead::splitTolerance;

        const auto window = playhead.getTimeWindow (rc.streamTime);

        if (window.isSplit)
        {
            const double firstLength = window.range1.getLength().inUnits();
            const double blockLength = rc.streamTime.getLength().inUnits();

            // Truncated, so any fraction of a sample goes to the second part; a count a
            // rounding error short of a whole sample (11.9 s is not exact) counts as whole.
            const int firstSamples = blockLength > 0.0
                                       ? std::min (static_cast<int> (rc.bufferNumSamples * firstLength / blockLength + 1.0e-6),
                                                   rc.bufferNumSamples)
                                       : rc.bufferNumSamples;

            auto part = rc;
            part.streamTime = { rc.streamTime.getStart(), TimeDuration::fromUnits (std::max (firstLength, 0.0)) };
            part.bufferNumSamples = firstSamples;
            part.continuityFlags = rc.continuityFlags | AudioRenderContext::lastBlockBeforeLoop;
            processSection (static_cast<const AudioRenderContext&> (part), window.range1);

            part.streamTime = { part.streamTime.getEnd(), rc.streamTime.getEnd() };
            part.bufferStartSample = rc.bufferStartSample + firstSamples;
            part.bufferNumSamples = rc.bufferNumSamples - firstSamples;
            part.midiBufferOffset = rc.midiBufferOffset + firstLength;
            part.continuityFlags = AudioRenderContext::firstBlockOfLoop;
            processSection (static_cast<const AudioRenderContext&> (part), window.range2);
            return;
        }

        if (! playhead.isLooping() || playhead.isLoopingSuspended())
        {
            processSection (rc, window.range1);
            return;
        }

        const auto loop = playhead.getLoopRange();
        auto part = rc;

        if (window.range1.getEnd().inUnits() >= loop.getEnd().inUnits() - tolerance)
            part.continuityFlags |= AudioRenderContext::lastBlockBeforeLoop;

        // A block starting at the loop start is the loop's first, whatever else it was.
        if (loop.getStart().inUnits() + tolerance >= window.range1.getStart().inUnits())
            part.continuityFlags = AudioRenderContext::firstBlockOfLoop;

        processSection (static_cast<const AudioRenderContext&> (part), window.range1);
    }
}
