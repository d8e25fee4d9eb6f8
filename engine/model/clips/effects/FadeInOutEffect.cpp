#include "engine/model/clips/effects/FadeInOutEffect.h"

#include "engine/model/clips/effects/AudioNodeRenderJob.h"
#include "engine/model/edit/Edit.h"
#include "engine/playback/graph/FadeInOutAudioNode.h"
#include "engine/playback/graph/SpeedRampAudioNode.h"
#include "engine/playback/graph/TimedMutingAudioNode.h"
#include "engine/playback/graph/WaveAudioNode.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"

#include <limits>

namespace quellmark::engine
{
    namespace
    {
        constexpr juce::int64 fadeBlockSize = 1024;
        // Short blocks keep the one-rate-per-block stretching close to the speed curve.
        constexpr juce::int64 rampBlockSize = 128;

        /** Truncates toward zero; what doesn't fit a 64-bit integer (and NaN) gives the
            smallest one, so the hash is defined for every value. */
        juce::int64 truncateToInt64 (double value) noexcept
        {
            constexpr double limit = 9223372036854775808.0;    // 2^63

            if (! (value >= -limit && value < limit))
                return std::numeric_limits<juce::int64>::min();

            return static_cast<juce::int64> (value);
        }
    }

    FadeInOutEffect::FadeInOutEffect (const juce::ValueTree& v, ClipEffects& owner)
        : ClipEffect (v, owner)
    {
        auto* um = &edit.getUndoManager();
        fadeIn.referTo (state, IDs::fadeIn, um, TimeDuration());
        fadeOut.referTo (state, IDs::fadeOut, um, TimeDuration());
        fadeInType.referTo (state, IDs::fadeInType, um, (int) AudioFadeCurve::linear);
        fadeOutType.referTo (state, IDs::fadeOutType, um, (int) AudioFadeCurve::linear);
    }

    FadeInOutEffect::~FadeInOutEffect() = default;

    ClipEffect::ClipEffectRenderJob::Ptr FadeInOutEffect::createRenderJob (const AudioFile& source, double sourceLength)
    {
        const auto& used = clipEffects.getUsedRange();
        const auto r0 = TimePosition::fromUnits (used.rangeStart * used.speedRatio);
        const auto r1 = TimePosition::fromUnits (used.rangeEnd * used.speedRatio);
        const auto length = TimePosition::fromUnits (sourceLength);

        std::unique_ptr<AudioNode> node = std::make_unique<WaveAudioNode> (source, TimeRange (TimePosition(), length),
                                                                           TimeDuration(), TimeRange(), 1.0f, 1.0,
                                                                           juce::AudioChannelSet::stereo());

        // The fade lengths are clip seconds, used unchanged as source seconds.
        const TimeRange inRange (r0, r0 + fadeIn.get());
        const TimeRange outRange (r1 - fadeOut.get(), r1);
        const auto inType = (AudioFadeCurve::Type) fadeInType.get();
        const auto outType = (AudioFadeCurve::Type) fadeOutType.get();
        const bool shapes = fadeIn.get() > TimeDuration() || fadeOut.get() > TimeDuration();
        auto blockSize = fadeBlockSize;

        if (shapes)
        {
            switch (kindOfTree (state))
            {
                case ClipEffectKind::fadeInOut:
                    node = std::make_unique<FadeInOutAudioNode> (std::move (node), inRange, outRange, inType, outType, true);
                    break;

                case ClipEffectKind::tapeStartStop:
                    node = std::make_unique<SpeedRampAudioNode> (std::move (node), inRange, outRange, inType, outType);
                    blockSize = rampBlockSize;
                    break;

                default:
                    break;
            }
        }

        juce::Array<TimeRange> muteTimes;
        muteTimes.add ({ TimePosition(), r0 });
        muteTimes.add ({ r1, length });
        node = std::make_unique<TimedMutingAudioNode> (std::move (node), muteTimes);

        return new AudioNodeRenderJob (edit.engine, getOutputFile(), source, blockSize, std::move (node), 0.0);
    }

    juce::int64 FadeInOutEffect::getOwnSettingsHash() const
    {
        return hashStateAndUsedRange (state, clipEffects.getUsedRange());
    }

    juce::int64 FadeInOutEffect::hashStateAndUsedRange (const juce::ValueTree& v, const ClipEffects::UsedRange& used)
    {
        return hashStateTree (0, v)
                ^ truncateToInt64 (used.rangeStart * 3526.9)
                ^ truncateToInt64 (used.speedRatio * 6345.2)
                ^ truncateToInt64 (used.rangeEnd * 53625.3);
    }
}
