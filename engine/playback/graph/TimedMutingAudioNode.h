#pragma once

#include "engine/playback/graph/SingleInputAudioNode.h"

#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Silences its input inside a list of time ranges while the play head plays.

        The ranges are in stream time, which is the edit time of the offline renders
        this node is made for; they must be ascending and must not overlap.
    */
    class TimedMutingAudioNode  : public SingleInputAudioNode
    {
    public:
        TimedMutingAudioNode (std::unique_ptr<AudioNode> input, juce::Array<TimeRange> muteTimes);

        void prepareNodeToPlay (const NodePlayInfo&) override;
        void renderReplacing (const BlockRenderContext&) override;
        void renderMixing (const BlockRenderContext&) override;

    private:
        const juce::Array<TimeRange> muteTimes;
        juce::AudioBuffer<float> scratch;

        bool changesBlock (const BlockRenderContext&) const noexcept;
        void silenceOverlaps (const BlockRenderContext& part, TimeRange editTime) const noexcept;

        JUCE_DECLARE_NON_COPYABLE (TimedMutingAudioNode)
    };

    /** Wraps the node so that it is silent inside the mute ranges and, with a
        crossfade above 0, fades in and out over that length at the edges of each
        audible range (convex curves, centred 0.1 ms outside the range's ends).
        Without mute ranges the node is returned as it is. */
    std::unique_ptr<AudioNode> wrapWithMuting (std::unique_ptr<AudioNode> node,
                                               const juce::Array<TimeRange>& muteTimes,
                                               const juce::Array<TimeRange>& audibleTimes,
                                               TimeDuration crossfadeLength);
}
