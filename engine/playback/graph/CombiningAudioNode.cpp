#include "engine/playback/graph/CombiningAudioNode.h"

#include "engine/playback/graph/BlockRenderContext.h"

namespace quellmark::engine
{
    CombiningAudioNode::CombiningAudioNode() = default;
    CombiningAudioNode::~CombiningAudioNode() = default;

    void CombiningAudioNode::addInput (TimeRange time, std::unique_ptr<AudioNode> node)
    {
        jassert (node != nullptr);

        if (node != nullptr)
            inputs.push_back ({ time, std::move (node) });
    }

    void CombiningAudioNode::getNodeProperties (NodeProperties& props)
    {
        for (auto& i : inputs)
        {
            NodeProperties p;
            i.node->getNodeProperties (p);
            props.hasAudio = props.hasAudio || p.hasAudio;
            props.hasMidi = props.hasMidi || p.hasMidi;
            props.numberOfChannels = juce::jmax (props.numberOfChannels, p.numberOfChannels);
        }
    }

    void CombiningAudioNode::prepareNodeToPlay (const NodePlayInfo& info)
    {
        for (auto& i : inputs)
            i.node->prepareNodeToPlay (info);
    }

    bool CombiningAudioNode::shouldStayInTree (bool keepAudio, bool keepMidi)
    {
        std::erase_if (inputs, [=] (const Input& i) { return ! i.node->shouldStayInTree (keepAudio, keepMidi); });
        return ! inputs.empty();
    }

    void CombiningAudioNode::releaseNodeResources()
    {
        for (auto& i : inputs)
            i.node->releaseNodeResources();
    }

    void CombiningAudioNode::visitTree (const std::function<void (AudioNode&)>& visitor)
    {
        visitor (*this);

        for (auto& i : inputs)
            i.node->visitTree (visitor);
    }

    void CombiningAudioNode::beforeBlock (const BlockRenderContext& rc)
    {
        for (auto& i : inputs)
            i.node->beforeBlock (rc);
    }

    bool CombiningAudioNode::isReady()
    {
        for (auto& i : inputs)
            if (! i.node->isReady())
                return false;

        return true;
    }

    void CombiningAudioNode::renderReplacing (const BlockRenderContext& rc)
    {
        rc.clearBuffer();
        renderMixing (rc);
    }

    void CombiningAudioNode::renderMixing (const BlockRenderContext& rc)
    {
        rc.renderSplit ([this] (const BlockRenderContext& part, TimeRange editTime)
        {
            const double length = editTime.getLength().inUnits();

            for (auto& i : inputs)
            {
                const auto overlap = editTime.getIntersectionWith (i.time);

                if (overlap.isEmpty())
                    continue;

                if (length <= 0.0 || part.bufferNumSamples <= 0)
                {
                    i.node->renderMixing (part);
                    continue;
                }

                // The input is heard only over the samples whose times lie in its range.
                auto toSample = [&] (TimePosition t)
                {
                    return juce::jlimit (0, part.bufferNumSamples,
                                         juce::roundToInt (part.bufferNumSamples * (t - editTime.getStart()).inUnits() / length));
                };

                const int start = toSample (overlap.getStart());
                const int end = toSample (overlap.getEnd());

                if (end > start)
                    i.node->renderMixing (part.withSampleRange (start, end - start));
            }
        });
    }
}
