#pragma once

#include "engine/timestretch/TimeStretcher.h"

namespace quellmark::platform
{
    class BlockStretcher;
}

namespace quellmark::engine
{
    /** The backend of the elastique modes, over the platform's block stretcher. */
    class ElastiqueStretcher  : public TimeStretcher::Stretcher
    {
    public:
        /** The creation argument is passed on to the library: 0.25 for real-time use,
            0.1 for offline rendering. */
        ElastiqueStretcher (double sampleRate, int samplesPerBlock, int numChannels,
                            TimeStretcher::Mode, TimeStretcher::ElastiqueProOptions,
                            float creationArgument);
        ~ElastiqueStretcher() override;

        bool isOk() const override                  { return elastique != nullptr; }
        void reset() override;
        bool setSpeedAndPitch (double stretchRatio, float semitones) override;
        int getFramesNeeded() override;
        int getMaxFramesNeeded() override           { return framesNeeded; }
        int processData (const float* const* input, int numInputFrames, float* const* output) override;
        int flush (float* const* output) override;

    private:
        std::unique_ptr<platform::BlockStretcher> elastique;
        const TimeStretcher::Mode mode;
        const TimeStretcher::ElastiqueProOptions options;
        const int samplesPerOutputBuffer;
        int framesNeeded = 0;

        JUCE_DECLARE_NON_COPYABLE (ElastiqueStretcher)
    };
}
