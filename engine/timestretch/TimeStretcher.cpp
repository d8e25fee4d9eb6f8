#include "engine/timestretch/TimeStretcher.h"

namespace quellmark::engine
{
    TimeStretcher::ElastiqueProOptions::ElastiqueProOptions (const juce::String& storedText)
    {
        if (! storedText.startsWith ("1/"))
            return;

        auto parts = juce::StringArray::fromTokens (storedText, "/", {});

        if (parts.size() != 5)
            return;

        stereoModeMidSide = parts[1].getIntValue() != 0;
        syncTimeStretchAndPitchShift = parts[2].getIntValue() != 0;
        preserveFormants = parts[3].getIntValue() != 0;
        peakPitchOrder = parts[4].getIntValue();
    }

    juce::String TimeStretcher::ElastiqueProOptions::toString() const
    {
        return "1/" + juce::String (stereoModeMidSide ? 1 : 0)
                 + "/" + juce::String (syncTimeStretchAndPitchShift ? 1 : 0)
                 + "/" + juce::String (preserveFormants ? 1 : 0)
                 + "/" + juce::String (peakPitchOrder);
    }
}

#include "engine/timestretch/ElastiqueStretcher.h"
#include "engine/plugins/PluginManager.h"
#include "engine/utilities/AudioFifo.h"
#include "engine/utilities/AudioScratchBuffer.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        constexpr TimeStretcher::Mode elastiqueModes[] = { TimeStretcher::elastiquePro,
                                                           TimeStretcher::elastiqueEfficient,
                                                           TimeStretcher::elastiqueMobile,
                                                           TimeStretcher::elastiqueMonophonic };

        bool isElastiqueMode (TimeStretcher::Mode mode)
        {
            return mode >= TimeStretcher::elastiquePro && mode <= TimeStretcher::elastiqueMonophonic;
        }
    }

    TimeStretcher::TimeStretcher() = default;
    TimeStretcher::~TimeStretcher() = default;

    void TimeStretcher::initialise (double sampleRate, int blockSize, int numChannels,
                                    Mode mode, ElastiqueProOptions options, bool realtime)
    {
        CRASH_TRACER
        samplesPerBlock = blockSize;

        if (isElastiqueMode (mode))
            stretcher = std::make_unique<ElastiqueStretcher> (sampleRate, blockSize, numChannels, mode, options,
                                                              realtime ? 0.25f : 0.1f);

        if (stretcher != nullptr && ! stretcher->isOk())
            stretcher.reset();
    }

    void TimeStretcher::reset()
    {
        if (stretcher != nullptr)
            stretcher->reset();
    }

    bool TimeStretcher::setSpeedAndPitch (double stretchRatio, float semitones)
    {
        return stretcher != nullptr && stretcher->setSpeedAndPitch (stretchRatio, semitones);
    }

    int TimeStretcher::getFramesNeeded() const
    {
        return stretcher != nullptr ? stretcher->getFramesNeeded() : 0;
    }

    int TimeStretcher::getMaxFramesNeeded() const
    {
        return stretcher != nullptr ? stretcher->getMaxFramesNeeded() : 0;
    }

    int TimeStretcher::processData (AudioFifo& input, int numSamples, AudioFifo& output)
    {
        if (stretcher == nullptr)
            return 0;

        AudioScratchBuffer inBuffer (input.getNumChannels(), numSamples);
        AudioScratchBuffer outBuffer (output.getNumChannels(), samplesPerBlock);

        input.readAudio (inBuffer.buffer, 0, numSamples);

        const auto numProduced = stretcher->processData (inBuffer.buffer.getArrayOfReadPointers(), numSamples,
                                                         outBuffer.buffer.getArrayOfWritePointers());

        output.writeFromBuffer (outBuffer.buffer, 0, numProduced);
        return numProduced;
    }

    int TimeStretcher::flush (float* const* outputChannels)
    {
        return stretcher != nullptr ? stretcher->flush (outputChannels) : 0;
    }

    //==============================================================================
    juce::String TimeStretcher::getNameOfMode (Mode mode)
    {
        switch (mode)
        {
            case soundtouchNormal:      return "SoundTouch (" + TRANS ("Normal") + ")";
            case soundtouchBetter:      return "SoundTouch (" + TRANS ("Better") + ")";
            case melodyne:              return "Melodyne";
            case elastiquePro:          return "Elastique (" + TRANS ("Pro") + ")";
            case elastiqueEfficient:    return "Elastique (" + TRANS ("Efficient") + ")";
            case elastiqueMobile:       return "Elastique (" + TRANS ("Mobile") + ")";
            case elastiqueMonophonic:   return "Elastique (" + TRANS ("Monophonic") + ")";
            case rubberbandMelodic:     return "RubberBand (" + TRANS ("Melodic") + ")";
            case rubberbandPercussive:  return "RubberBand (" + TRANS ("Percussive") + ")";
            case disabled:
            default:                    return {};
        }
    }

    TimeStretcher::Mode TimeStretcher::getModeFromName (Engine& engine, const juce::String& name)
    {
        for (auto mode : elastiqueModes)
            if (name == getNameOfMode (mode))
                return mode;

        if (name == getNameOfMode (melodyne))
            return melodyne;

        return getTimeStretchModeNames (engine, false).contains (name) ? defaultMode : disabled;
    }

    juce::StringArray getTimeStretchModeNames (Engine& engine, bool excludeMelodyne)
    {
        juce::StringArray names;

        for (auto mode : elastiqueModes)
            names.add (TimeStretcher::getNameOfMode (mode));

        if (! excludeMelodyne && ! engine.getPluginManager().getARACompatiblePlugins().isEmpty())
            names.add (TimeStretcher::getNameOfMode (TimeStretcher::melodyne));

        return names;
    }

    float semitonesToRatio (float semitones) noexcept
    {
        return semitones == 0.0f ? 1.0f : std::pow (std::pow (2.0f, 1.0f / 12.0f), semitones);
    }
}
