#pragma once

#include "engine/model/clips/effects/ClipEffect.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/utilities/Time.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        Shapes the start and end of the part of the source that the clip uses. As a
        "fadeInOut" effect it fades the audio in and out; as a "tapeStartStop" effect it
        ramps the playback speed up from standstill and back down to it instead, like a
        tape machine starting and stopping. The audio outside the used part is silenced.

        Which of the two it does is read from the tree's "type" whenever a job is made.
    */
    class FadeInOutEffect  : public ClipEffect
    {
    public:
        FadeInOutEffect (const juce::ValueTree&, ClipEffects&);
        ~FadeInOutEffect() override;

        ClipEffectRenderJob::Ptr createRenderJob (const AudioFile& source, double sourceLengthSeconds) override;

        /** Covers the state and the used range, so moving the used part re-renders. */
        juce::int64 getOwnSettingsHash() const override;

        /** The settings hash of the effects that depend on the used range: the state's
            hash combined with the range's start, end and speed ratio. */
        static juce::int64 hashStateAndUsedRange (const juce::ValueTree& state, const ClipEffects::UsedRange&);

        /** Lengths of the fade-in (or ramp-up) and fade-out (or ramp-down), in seconds. */
        juce::CachedValue<TimeDuration> fadeIn, fadeOut;

        /** Curves of the two, as AudioFadeCurve::Type values. */
        juce::CachedValue<int> fadeInType, fadeOutType;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeInOutEffect)
    };
}
