#include "engine/model/clips/effects/NormaliseEffect.h"

#include "engine/model/edit/Edit.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        constexpr juce::int64 normaliseBlockSize = 1024;
    }

    NormaliseEffect::NormaliseEffect (const juce::ValueTree& v, ClipEffects& owner)
        : ClipEffect (v, owner)
    {
        level.referTo (state, IDs::level, &edit.getUndoManager(), 0.0);
    }

    NormaliseEffect::~NormaliseEffect()
    {
        notifyListenersOfDeletion();
    }

    ClipEffect::ClipEffectRenderJob::Ptr NormaliseEffect::createRenderJob (const AudioFile& source, double sourceLengthSeconds)
    {
        return new NormaliseRenderJob (edit.engine, getOutputFile(), source, normaliseBlockSize,
                                       sourceLengthSeconds, level.get());
    }

    void NormaliseEffect::showProperties (SelectionManager& sm)
    {
        sm.select (this);
    }

    juce::String NormaliseEffect::getSelectableDescription()
    {
        return TRANS ("Normalise Effect Editor");
    }

    //==============================================================================
    NormaliseEffect::NormaliseRenderJob::NormaliseRenderJob (Engine& e, const AudioFile& dest, const AudioFile& src,
                                                             juce::int64 blockSizeToUse, double sourceLengthSeconds,
                                                             double levelToUse)
        : BlockBasedRenderJob (e, dest, src, blockSizeToUse, sourceLengthSeconds), levelDb (levelToUse)
    {
    }

    float NormaliseEffect::NormaliseRenderJob::gainForPeak (double levelDb, float peak) noexcept
    {
        // Silence has no peak to scale to; dividing by it would write infinities.
        if (! (peak > 0.0f) || ! std::isfinite (peak))
            return 1.0f;

        const float gain = std::pow (10.0f, (float) levelDb * 0.05f) / peak;
        return std::isfinite (gain) ? gain : 1.0f;
    }

    bool NormaliseEffect::NormaliseRenderJob::renderNextBlock()
    {
        CRASH_TRACER

        if (! scanned)
        {
            scanned = true;

            if (reader == nullptr)
            {
                markFailed();
                return true;
            }

            float lowestLeft = 0.0f, highestLeft = 0.0f, lowestRight = 0.0f, highestRight = 0.0f;
            reader->readMaxLevels (0, totalSamples, lowestLeft, highestLeft, lowestRight, highestRight);

            const float peak = juce::jmax (highestLeft, -lowestLeft, highestRight, -lowestRight);
            gain = gainForPeak (levelDb, peak);
        }

        return processNextBlock ([this] (juce::AudioBuffer<float>& buffer, int numSamples)
        {
            buffer.applyGain (0, numSamples, gain);
        });
    }
}
