#pragma once

#include "engine/model/clips/effects/BlockBasedRenderJob.h"
#include "engine/model/clips/effects/ClipEffect.h"
#include "engine/selection/Selectable.h"

namespace quellmark::engine
{
    //==============================================================================
    /** Scales the audio so that its largest sample reaches "level" (decibels). */
    class NormaliseEffect  : public ClipEffect,
                             public Selectable
    {
    public:
        NormaliseEffect (const juce::ValueTree&, ClipEffects&);
        ~NormaliseEffect() override;

        ClipEffectRenderJob::Ptr createRenderJob (const AudioFile& source, double sourceLengthSeconds) override;

        bool hasPropertyPanel() const override          { return true; }
        void showProperties (SelectionManager&) override;

        juce::String getSelectableDescription() override;

        /** The peak level of the output, in decibels. */
        juce::CachedValue<double> level;

        //==============================================================================
        /** Finds the source's peak before the first block, then applies one gain to
            every block. */
        class NormaliseRenderJob  : public BlockBasedRenderJob
        {
        public:
            NormaliseRenderJob (Engine&, const AudioFile& destination, const AudioFile& source,
                                juce::int64 blockSize, double sourceLengthSeconds, double levelDb);

            bool renderNextBlock() override;

            /** The gain for a peak level: silence (a peak of 0) is left as it is. */
            static float gainForPeak (double levelDb, float peak) noexcept;

        private:
            const double levelDb;
            bool scanned = false;
            float gain = 1.0f;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NormaliseRenderJob)
        };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NormaliseEffect)
    };
}
