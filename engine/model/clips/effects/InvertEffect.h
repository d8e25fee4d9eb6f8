#pragma once

#include "engine/model/clips/effects/BlockBasedRenderJob.h"
#include "engine/model/clips/effects/ClipEffect.h"

namespace quellmark::engine
{
    //==============================================================================
    /** Flips the polarity of the audio. */
    class InvertEffect  : public ClipEffect
    {
    public:
        InvertEffect (const juce::ValueTree&, ClipEffects&);
        ~InvertEffect() override;

        ClipEffectRenderJob::Ptr createRenderJob (const AudioFile& source, double sourceLengthSeconds) override;

        //==============================================================================
        class InvertRenderJob  : public BlockBasedRenderJob
        {
        public:
            using BlockBasedRenderJob::BlockBasedRenderJob;

            bool renderNextBlock() override;
        };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InvertEffect)
    };
}
