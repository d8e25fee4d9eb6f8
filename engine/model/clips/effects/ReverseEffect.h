#pragma once

#include "engine/model/clips/effects/BlockBasedRenderJob.h"
#include "engine/model/clips/effects/ClipEffect.h"

namespace quellmark::engine
{
    //==============================================================================
    /** Writes the audio backwards. */
    class ReverseEffect  : public ClipEffect
    {
    public:
        ReverseEffect (const juce::ValueTree&, ClipEffects&);
        ~ReverseEffect() override;

        ClipEffectRenderJob::Ptr createRenderJob (const AudioFile& source, double sourceLengthSeconds) override;

        //==============================================================================
        /** Reads the source from its end towards its start, one block at a time. */
        class ReverseRenderJob  : public BlockBasedRenderJob
        {
        public:
            using BlockBasedRenderJob::BlockBasedRenderJob;

            bool renderNextBlock() override;
        };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverseEffect)
    };
}
