#include "engine/model/clips/effects/ReverseEffect.h"

#include "engine/model/edit/Edit.h"
#include "engine/utilities/AudioScratchBuffer.h"
#include "engine/utilities/CrashTracer.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr juce::int64 reverseBlockSize = 1024;
    }

    ReverseEffect::ReverseEffect (const juce::ValueTree& v, ClipEffects& owner)
        : ClipEffect (v, owner)
    {
    }

    ReverseEffect::~ReverseEffect() = default;

    ClipEffect::ClipEffectRenderJob::Ptr ReverseEffect::createRenderJob (const AudioFile& source, double sourceLengthSeconds)
    {
        return new ReverseRenderJob (edit.engine, getOutputFile(), source, reverseBlockSize, sourceLengthSeconds);
    }

    //==============================================================================
    bool ReverseEffect::ReverseRenderJob::renderNextBlock()
    {
        CRASH_TRACER

        const int n = startNextBlock();

        if (n == 0)
            return true;

        AudioScratchBuffer scratch ((int) reader->numChannels, n);
        auto& buffer = scratch.buffer;

        // The first block written is the last block of the source.
        if (! readBlock (buffer, totalSamples - position - n, n))
            return true;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.reverse (ch, 0, n);

        writeBlock (buffer, n);
        return isFinished();
    }
}
