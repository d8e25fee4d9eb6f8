#pragma once

#include "engine/playback/graph/SingleInputAudioNode.h"
#include "engine/utilities/AudioFadeCurve.h"

#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Plays its input like a tape machine starting and stopping: over the ramp-up
        range playback speeds up from standstill to normal, over the ramp-down range it
        slows from normal to standstill, each along its own curve. Outside the ramps the
        input plays unchanged.

        The input is asked for a stretched or squeezed stream range per stretch of a
        block, so it plays at one rate per block part.
    */
    class SpeedRampAudioNode  : public SingleInputAudioNode
    {
    public:
        enum class Direction
        {
            up,     ///< from standstill to normal speed
            down    ///< from normal speed to standstill
        };

        SpeedRampAudioNode (std::unique_ptr<AudioNode> input,
                            TimeRange rampUp, TimeRange rampDown,
                            AudioFadeCurve::Type rampUpType, AudioFadeCurve::Type rampDownType);

        /** How far through its length a ramp has moved the playback position when the
            proportion x (0 to 1) of its duration has passed. A ramp up ends at 1 and a
            ramp down starts at 0, so both join the normal stream at their normal-speed
            end. An unknown type ramps linearly. */
        static double rampPosition (AudioFadeCurve::Type, double x, Direction) noexcept;

        void prepareNodeToPlay (const NodePlayInfo&) override;
        void renderReplacing (const BlockRenderContext&) override;
        void renderMixing (const BlockRenderContext&) override;

    private:
        const TimeRange rampUp, rampDown;
        const AudioFadeCurve::Type rampUpType, rampDownType;
        juce::AudioBuffer<float> scratch;

        bool overlapsRamp (const BlockRenderContext&) const noexcept;
        void renderPart (const BlockRenderContext& part, TimeRange editTime);
        void renderAgainstRamp (const BlockRenderContext& part, TimeRange editTime,
                                TimeRange ramp, Direction);

        JUCE_DECLARE_NON_COPYABLE (SpeedRampAudioNode)
    };
}
