#include "engine/playback/graph/FadeInOutAudioNode.h"

#include "engine/playback/graph/BlockRenderContext.h"

namespace quellmark::engine
{
    FadeInOutAudioNode::FadeInOutAudioNode (std::unique_ptr<AudioNode> inputNode,
                                            TimeRange in, TimeRange out,
                                            AudioFadeCurve::Type inType, AudioFadeCurve::Type outType,
                                            bool clearSamplesOutsideFade)
        : SingleInputAudioNode (std::move (inputNode)),
          fadeIn (in), fadeOut (out),
          fadeInType (inType), fadeOutType (outType),
          clearOutsideFades (clearSamplesOutsideFade)
    {
    }

    void FadeInOutAudioNode::prepareNodeToPlay (const NodePlayInfo& info)
    {
        NodeProperties props;
        getNodeProperties (props);
        // Slack beyond the block size for renderers whose buffers carry some.
        scratch.setSize (juce::jmax (2, props.numberOfChannels), info.blockSizeSamples + 256);
        SingleInputAudioNode::prepareNodeToPlay (info);
    }

    bool FadeInOutAudioNode::changesBlock (const BlockRenderContext& rc) const noexcept
    {
        if (! rc.hasBuffer())
            return false;

        const auto window = rc.getEditTime();

        auto touches = [this] (TimeRange r)
        {
            if (r.isEmpty())
                return false;

            if (! fadeIn.isEmpty() && (r.overlaps (fadeIn) || (clearOutsideFades && r.getStart() < fadeIn.getStart())))
                return true;

            return ! fadeOut.isEmpty() && (r.overlaps (fadeOut) || (clearOutsideFades && r.getEnd() > fadeOut.getEnd()));
        };

        return touches (window.range1) || (window.isSplit && touches (window.range2));
    }

    void FadeInOutAudioNode::renderReplacing (const BlockRenderContext& rc)
    {
        input->renderReplacing (rc);

        if (changesBlock (rc))
            rc.renderSplit ([this] (const BlockRenderContext& part, TimeRange editTime) { applyFades (part, editTime); });
    }

    void FadeInOutAudioNode::renderMixing (const BlockRenderContext& rc)
    {
        if (changesBlock (rc))
            rc.addRenderedNode (*this, scratch);
        else
            input->renderMixing (rc);
    }

    void FadeInOutAudioNode::applyFades (const BlockRenderContext& part, TimeRange editTime) const
    {
        const int n = part.bufferNumSamples;
        const double length = editTime.getLength().inUnits();

        if (n <= 0 || length <= 0.0)
            return;

        auto& buffer = *part.destBuffer;
        const int base = part.bufferStartSample;

        // Sample i of the part plays at editTime.start + i * length / n.
        auto toSample = [&] (TimePosition t)
        {
            return juce::jlimit (0, n, juce::roundToInt (n * (t - editTime.getStart()).inUnits() / length));
        };

        auto alphaAt = [&] (int sample, TimeRange fade)
        {
            const auto t = editTime.getStart().inUnits() + sample * length / n;
            return (float) juce::jlimit (0.0, 1.0, (t - fade.getStart().inUnits()) / fade.getLength().inUnits());
        };

        if (! fadeIn.isEmpty())
        {
            const int s = toSample (fadeIn.getStart()), e = toSample (fadeIn.getEnd());

            if (clearOutsideFades && s > 0)
                buffer.clear (base, s);

            if (e > s)
                applyFadeCurve (buffer, base + s, e - s, fadeInType, alphaAt (s, fadeIn), alphaAt (e, fadeIn));
        }

        if (! fadeOut.isEmpty())
        {
            const int s = toSample (fadeOut.getStart()), e = toSample (fadeOut.getEnd());

            if (e > s)
                applyFadeCurve (buffer, base + s, e - s, fadeOutType,
                                1.0f - alphaAt (s, fadeOut), 1.0f - alphaAt (e, fadeOut));

            if (clearOutsideFades && e < n)
                buffer.clear (base + e, n - e);
        }
    }
}
