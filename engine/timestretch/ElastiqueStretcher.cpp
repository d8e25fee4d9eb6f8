#include "engine/timestretch/ElastiqueStretcher.h"

#include "engine/utilities/CrashTracer.h"
#include "platform/timestretch/BlockStretcher.h"

namespace quellmark::engine
{
    namespace
    {
        int getLibraryModeIndex (TimeStretcher::Mode mode)
        {
            switch (mode)
            {
                case TimeStretcher::elastiqueEfficient:     return platform::BlockStretcher::efficient;
                case TimeStretcher::elastiqueMobile:        return platform::BlockStretcher::lowestCost;
                case TimeStretcher::elastiqueMonophonic:    return platform::BlockStretcher::monophonic;
                case TimeStretcher::elastiquePro:
                default:                                    return platform::BlockStretcher::best;
            }
        }
    }

    ElastiqueStretcher::ElastiqueStretcher (double sampleRate, int samplesPerBlock, int numChannels,
                                            TimeStretcher::Mode m, TimeStretcher::ElastiqueProOptions o,
                                            float creationArgument)
        : mode (m), options (o), samplesPerOutputBuffer (samplesPerBlock)
    {
        CRASH_TRACER

        elastique = platform::BlockStretcher::create (samplesPerBlock, numChannels, (float) sampleRate,
                                                      getLibraryModeIndex (mode), creationArgument);

        if (elastique == nullptr)
        {
            juce::Logger::writeToLog (juce::String ("*** ERROR: ") + "Cannot create Elastique");
            return;
        }

        framesNeeded = elastique->getMaxFramesNeeded();

        if (mode == TimeStretcher::elastiquePro)
            elastique->setMidSideInput (options.stereoModeMidSide);
    }

    ElastiqueStretcher::~ElastiqueStretcher() = default;

    void ElastiqueStretcher::reset()
    {
        if (elastique != nullptr)
            elastique->reset();
    }

    bool ElastiqueStretcher::setSpeedAndPitch (double stretchRatio, float semitones)
    {
        if (elastique == nullptr)
            return false;

        const auto pitchFactor = juce::jlimit (0.25f, 4.0f, semitonesToRatio (semitones));
        const auto isPro = mode == TimeStretcher::elastiquePro;

        const auto accepted = elastique->setStretchAndPitch (stretchRatio, pitchFactor,
                                                             isPro && options.syncTimeStretchAndPitchShift);

        if (isPro && options.preserveFormants)
        {
            elastique->setEnvelopeFactor (pitchFactor);
            elastique->setEnvelopeOrder (options.peakPitchOrder);
        }

        return accepted;
    }

    int ElastiqueStretcher::getFramesNeeded()
    {
        return elastique != nullptr ? elastique->getFramesNeeded() : 0;
    }

    int ElastiqueStretcher::processData (const float* const* input, int numInputFrames, float* const* output)
    {
        CRASH_TRACER

        if (elastique == nullptr)
            return 0;

        elastique->processData (input, numInputFrames, output);
        return samplesPerOutputBuffer;
    }

    int ElastiqueStretcher::flush (float* const* output)
    {
        if (elastique == nullptr)
            return 0;

        elastique->flush (output);
        return samplesPerOutputBuffer;
    }
}
