#pragma once

#include "engine/model/clips/effects/ClipEffect.h"
#include "engine/model/export/RenderManager.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        The render-manager job of a whole effect chain: runs the effects' jobs one after
        the other, each reading the file the one before it wrote, and copies the last
        file to its destination.

        The chain succeeds only when every job succeeded; after any failure nothing is
        copied to the destination. While the chain's input can't be read yet (it is
        still being written), the job waits, but only up to a limit.
    */
    class AggregateJob  : public RenderManager::Job
    {
    public:
        AggregateJob (Engine&, const AudioFile& destination, const AudioFile& chainInput,
                      const juce::ReferenceCountedArray<ClipEffect::ClipEffectRenderJob>& jobs);
        ~AggregateJob() override;

        /** How long the job waits for its input to become readable before it fails. */
        void setMaximumInputWait (int milliseconds) noexcept    { maxInputWaitMs = milliseconds; }

        /** The default for setMaximumInputWait. */
        static constexpr int defaultMaximumInputWaitMs = 60000;

        int getJobCount() const noexcept                        { return jobCount; }
        int getJobsFinished() const noexcept                    { return jobsFinished.load(); }

        const AudioFile chainInput;

    protected:
        bool setUpRender() override                             { return true; }
        bool renderNextBlock() override;
        bool completeRender() override;

    private:
        juce::ReferenceCountedArray<ClipEffect::ClipEffectRenderJob> queue;
        ClipEffect::ClipEffectRenderJob::Ptr runningJob;
        juce::String lastOutputPath;
        const int jobCount;
        std::atomic<int> jobsFinished { 0 };
        bool failed = false;

        std::atomic<int> maxInputWaitMs { defaultMaximumInputWaitMs };
        juce::uint32 inputWaitStarted = 0;
        bool waitingForInput = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AggregateJob)
    };
}
