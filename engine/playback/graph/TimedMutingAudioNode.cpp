#include "engine/playback/graph/TimedMutingAudioNode.h"

#include "engine/playback/graph/BlockRenderContext.h"
#include "engine/playback/graph/FadeInOutAudioNode.h"

namespace quellmark::engine
{
    TimedMutingAudioNode::TimedMutingAudioNode (std::unique_ptr<AudioNode> inputNode, juce::Array<TimeRange> times)
        : SingleInputAudioNode (std::move (inputNode)),
          muteTimes (std::move (times))
    {
    }

    void TimedMutingAudioNode::prepareNodeToPlay (const NodePlayInfo& info)
    {
        NodeProperties props;
        getNodeProperties (props);
        // Slack beyond the block size for renderers whose buffers carry some.
        scratch.setSize (juce::jmax (2, props.numberOfChannels), info.blockSizeSamples + 256);
        SingleInputAudioNode::prepareNodeToPlay (info);
    }

    bool TimedMutingAudioNode::changesBlock (const BlockRenderContext& rc) const noexcept
    {
        return rc.hasBuffer() && rc.playhead != nullptr && rc.playhead->getSpeed() != 0.0;
    }

    void TimedMutingAudioNode::renderReplacing (const BlockRenderContext& rc)
    {
        input->renderReplacing (rc);

        if (changesBlock (rc))
            rc.renderSplit ([this] (const BlockRenderContext& part, TimeRange editTime) { silenceOverlaps (part, editTime); });
    }

    void TimedMutingAudioNode::renderMixing (const BlockRenderContext& rc)
    {
        if (changesBlock (rc))
            rc.addRenderedNode (*this, scratch);
        else
            input->renderMixing (rc);
    }

    void TimedMutingAudioNode::silenceOverlaps (const BlockRenderContext& part, TimeRange editTime) const noexcept
    {
        const int numSamples = part.bufferNumSamples;

        if (part.destBuffer == nullptr || numSamples <= 0)
            return;

        auto& buffer = *part.destBuffer;
        const auto a = editTime.getStart(), b = editTime.getEnd();

        for (const auto& r : muteTimes)
        {
            if (r.getEnd() > a && r.getStart() < b)
            {
                const auto p = juce::jmax (r.getStart(), a);
                const auto q = juce::jmin (r.getEnd(), b);

                if (p < q)
                {
                    if (p == a && q == b)
                    {
                        buffer.clear (part.bufferStartSample, numSamples);
                    }
                    else
                    {
                        const double length = part.streamTime.getLength().inUnits();

                        if (length > 0.0)
                        {
                            // Kept inside the part: rounding must not reach past its samples.
                            const int first = juce::jlimit (0, numSamples, juce::roundToInt ((p - a).inUnits() / length * numSamples));
                            const int count = juce::jlimit (0, numSamples - first, juce::roundToInt ((q - p).inUnits() / length * numSamples));

                            if (count > 0)
                                buffer.clear (part.bufferStartSample + first, count);
                        }
                    }
                }
            }

            if (r.getEnd() >= b)
                break;
        }
    }

    //==============================================================================
    std::unique_ptr<AudioNode> wrapWithMuting (std::unique_ptr<AudioNode> node,
                                               const juce::Array<TimeRange>& muteTimes,
                                               const juce::Array<TimeRange>& audibleTimes,
                                               TimeDuration crossfadeLength)
    {
        if (muteTimes.isEmpty())
            return node;

        node = std::make_unique<TimedMutingAudioNode> (std::move (node), muteTimes);

        const auto fade = crossfadeLength > TimeDuration() ? crossfadeLength : TimeDuration();
        // The fades sit a hair outside each range, so its first and last samples aren't
        // quite silent.
        const auto nudge = TimeDuration::fromUnits (0.0001);

        for (const auto& r : audibleTimes)
        {
            const TimeRange fadeIn (r.getStart() - nudge, r.getStart() + fade - nudge);
            const TimeRange fadeOut (r.getEnd() + nudge - fade, r.getEnd() + nudge);

            if (fadeIn.isEmpty() && fadeOut.isEmpty())
                continue;

            node = std::make_unique<FadeInOutAudioNode> (std::move (node), fadeIn, fadeOut,
                                                         AudioFadeCurve::convex, AudioFadeCurve::convex, false);
        }

        return node;
    }
}
