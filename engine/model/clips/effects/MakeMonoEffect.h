#pragma once

#include "engine/model/clips/effects/BlockBasedRenderJob.h"
#include "engine/model/clips/effects/ClipEffect.h"
#include "engine/selection/Selectable.h"

namespace quellmark::engine
{
    //==============================================================================
    /** Writes a one-channel file: the average of the first two channels, or one of them. */
    class MakeMonoEffect  : public ClipEffect,
                            public Selectable
    {
    public:
        MakeMonoEffect (const juce::ValueTree&, ClipEffects&);
        ~MakeMonoEffect() override;

        /** The values of "channels". */
        enum ChannelChoice
        {
            averageOfFirstTwo = 0,
            leftOnly = 1,
            rightOnly = 2
        };

        ClipEffectRenderJob::Ptr createRenderJob (const AudioFile& source, double sourceLengthSeconds) override;

        bool hasPropertyPanel() const override          { return true; }
        void showProperties (SelectionManager&) override;

        juce::String getSelectableDescription() override;

        juce::CachedValue<int> channels;

        //==============================================================================
        class MakeMonoRenderJob  : public BlockBasedRenderJob
        {
        public:
            MakeMonoRenderJob (Engine&, const AudioFile& destination, const AudioFile& source,
                               juce::int64 blockSize, double sourceLengthSeconds, int channelChoice);

            bool renderNextBlock() override;

        protected:
            int getNumOutputChannels (int) const override   { return 1; }

        private:
            const int channelChoice;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MakeMonoRenderJob)
        };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MakeMonoEffect)
    };
}
