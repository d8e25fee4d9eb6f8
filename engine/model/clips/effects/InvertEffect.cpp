#include "engine/model/clips/effects/InvertEffect.h"

#include "engine/model/edit/Edit.h"
#include "engine/utilities/CrashTracer.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr juce::int64 invertBlockSize = 1024;
    }

    InvertEffect::InvertEffect (const juce::ValueTree& v, ClipEffects& owner)
        : ClipEffect (v, owner)
    {
    }

    InvertEffect::~InvertEffect() = default;

    ClipEffect::ClipEffectRenderJob::Ptr InvertEffect::createRenderJob (const AudioFile& source, double sourceLengthSeconds)
    {
        return new InvertRenderJob (edit.engine, getOutputFile(), source, invertBlockSize, sourceLengthSeconds);
    }

    //==============================================================================
    bool InvertEffect::InvertRenderJob::renderNextBlock()
    {
        CRASH_TRACER

        return processNextBlock ([] (juce::AudioBuffer<float>& buffer, int numSamples)
        {
            buffer.applyGain (0, numSamples, -1.0f);
        });
    }
}
