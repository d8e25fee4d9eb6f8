#include "engine/playback/graph/SpeedRampAudioNode.h"

#include "engine/playback/graph/BlockRenderContext.h"

#include <cmath>

namespace quellmark::engine
{
    SpeedRampAudioNode::SpeedRampAudioNode (std::unique_ptr<AudioNode> inputNode,
                                            TimeRange up, TimeRange down,
                                            AudioFadeCurve::Type upType, AudioFadeCurve::Type downType)
        : SingleInputAudioNode (std::move (inputNode)),
          rampUp (up), rampDown (down),
          rampUpType (upType), rampDownType (downType)
    {
        jassert (! (rampUp.isEmpty() && rampDown.isEmpty()));
    }

    double SpeedRampAudioNode::rampPosition (AudioFadeCurve::Type type, double x, Direction direction) noexcept
    {
        constexpr double pi = juce::MathConstants<double>::pi;
        constexpr double twoOverPi = 2.0 / pi;
        const bool up = direction == Direction::up;

        // Each form is the integral of the speed curve (0 to 1 going up, 1 to 0 going
        // down), offset so that the position is continuous with normal playback.
        switch (type)
        {
            case AudioFadeCurve::convex:
                return up ? 1.0 - twoOverPi * std::cos (pi * x / 2.0)
                          : twoOverPi * std::cos (pi * (x - 1.0) / 2.0);

            case AudioFadeCurve::concave:
                return up ? x - twoOverPi * std::sin (pi * x / 2.0) + twoOverPi
                          : twoOverPi * std::sin (pi * (x + 1.0) / 2.0) + x - twoOverPi;

            case AudioFadeCurve::sCurve:
                return up ? x / 2.0 - std::sin (pi * x) / (2.0 * pi) + 0.5
                          : x / 2.0 + std::sin (pi * x) / (2.0 * pi);

            case AudioFadeCurve::linear:
            default:
                return up ? x * x / 2.0 + 0.5
                          : 0.5 - (x - 1.0) * (x - 1.0) / 2.0;
        }
    }

    void SpeedRampAudioNode::prepareNodeToPlay (const NodePlayInfo& info)
    {
        NodeProperties props;
        getNodeProperties (props);
        // Slack beyond the block size for renderers whose buffers carry some.
        scratch.setSize (juce::jmax (2, props.numberOfChannels), info.blockSizeSamples + 256);
        SingleInputAudioNode::prepareNodeToPlay (info);
    }

    bool SpeedRampAudioNode::overlapsRamp (const BlockRenderContext& rc) const noexcept
    {
        if (! rc.hasBuffer() || rc.playhead == nullptr || rc.playhead->getSpeed() == 0.0)
            return false;

        auto overlaps = [this] (TimeRange block)
        {
            return block.overlaps (rampUp) || block.overlaps (rampDown);
        };

        const auto window = rc.getEditTime();
        return overlaps (window.range1) || (window.isSplit && overlaps (window.range2));
    }

    void SpeedRampAudioNode::renderReplacing (const BlockRenderContext& rc)
    {
        if (overlapsRamp (rc))
            rc.renderSplit ([this] (const BlockRenderContext& part, TimeRange editTime) { renderPart (part, editTime); });
        else
            input->renderReplacing (rc);
    }

    void SpeedRampAudioNode::renderMixing (const BlockRenderContext& rc)
    {
        if (overlapsRamp (rc))
            rc.addRenderedNode (*this, scratch);
        else
            input->renderMixing (rc);
    }

    void SpeedRampAudioNode::renderPart (const BlockRenderContext& part, TimeRange editTime)
    {
        const auto s = editTime.getStart(), e = editTime.getEnd();

        auto counts = [s, e] (TimeRange ramp)
        {
            return ! ramp.isEmpty() && ramp.getStart() < e && ramp.getEnd() > s;
        };

        const bool upCounts = counts (rampUp), downCounts = counts (rampDown);

        if (upCounts && downCounts)
        {
            // The part holds the end of the ramp up and the start of the ramp down:
            // each side of the ramp-down start renders against its own ramp.
            const int n = part.bufferNumSamples;
            const auto d = rampDown.getStart();
            const double length = (e - s).inUnits();
            const int m = length > 0.0 ? juce::jlimit (0, n, juce::roundToInt ((d - s).inUnits() * n / length)) : 0;
            const auto split = part.streamTime.getStart() + juce::jmax (d - s, TimeDuration());

            auto first = part;
            first.bufferNumSamples = m;
            first.streamTime = { part.streamTime.getStart(), juce::jmin (split, part.streamTime.getEnd()) };
            renderAgainstRamp (first, { s, d }, rampUp, Direction::up);

            auto second = part;
            second.bufferStartSample = part.bufferStartSample + m;
            second.bufferNumSamples = n - m;
            second.streamTime = { juce::jmin (split, part.streamTime.getEnd()), part.streamTime.getEnd() };
            const auto secondStart = juce::jmax (d, s);
            renderAgainstRamp (second, { secondStart, juce::jmax (secondStart, juce::jmin (rampDown.getEnd(), e)) },
                               rampDown, Direction::down);
        }
        else if (upCounts)
        {
            renderAgainstRamp (part, editTime, rampUp, Direction::up);
        }
        else if (downCounts)
        {
            renderAgainstRamp (part, editTime, rampDown, Direction::down);
        }
        else
        {
            input->renderReplacing (part);
        }
    }

    void SpeedRampAudioNode::renderAgainstRamp (const BlockRenderContext& part, TimeRange editTime,
                                                TimeRange ramp, Direction direction)
    {
        const int n = part.bufferNumSamples;

        if (n <= 0)
            return;

        const double s = editTime.getStart().inUnits(), e = editTime.getEnd().inUnits();

        if (e - s <= 0.0)
        {
            input->renderReplacing (part);
            return;
        }

        const double k = n / (e - s);
        const double f0 = ramp.getStart().inUnits(), f1 = ramp.getEnd().inUnits();
        const double streamStart = part.streamTime.getStart().inUnits(), streamEnd = part.streamTime.getEnd().inUnits();

        struct Piece
        {
            int numSamples = 0;
            double start = 0.0, end = 0.0;
        };

        Piece pieces[3];

        // Before the ramp: normal playback.
        if (f0 - s > 0.0)
            pieces[0] = { juce::roundToInt ((f0 - s) * k), streamStart, streamStart + f0 - s };

        // Inside: the stretch of source that the ramp's curve covers in this part.
        const double g = juce::jmax (f0, s);
        const double h = juce::jmax (g, juce::jmin (f1, e));

        if (h - g > 0.0)
        {
            const double len = f1 - f0;
            const auto type = direction == Direction::up ? rampUpType : rampDownType;
            const double v = rampPosition (type, (g - f0) / len, direction);
            const double w = rampPosition (type, (h - f0) / len, direction);
            const double base = streamStart - s + f0;
            pieces[1] = { juce::roundToInt ((h - g) * k), base + len * v, base + len * w };
        }

        // After the ramp: normal playback again.
        if (e - f1 > 0.0)
            pieces[2] = { juce::roundToInt ((e - f1) * k), streamEnd - (e - f1), streamEnd };

        // Rounding each piece separately can miss the part's length by a sample: the
        // last piece takes up the difference, so no sample is left unwritten or written
        // past the part.
        int remaining = n;
        int last = -1;

        for (int i = 0; i < 3; ++i)
        {
            pieces[i].numSamples = juce::jlimit (0, remaining, pieces[i].numSamples);
            remaining -= pieces[i].numSamples;

            if (pieces[i].numSamples > 0)
                last = i;
        }

        if (last < 0)
        {
            part.clearBuffer();
            return;
        }

        pieces[last].numSamples += remaining;

        int position = part.bufferStartSample;

        for (const auto& piece : pieces)
        {
            if (piece.numSamples <= 0)
                continue;

            auto sub = part;
            sub.bufferStartSample = position;
            sub.bufferNumSamples = piece.numSamples;
            sub.streamTime = { TimePosition::fromUnits (piece.start), TimePosition::fromUnits (piece.end) };
            input->renderReplacing (sub);
            position += piece.numSamples;
        }
    }
}
