#include "engine/model/clips/effects/MakeMonoEffect.h"

#include "engine/model/edit/Edit.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/AudioScratchBuffer.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr juce::int64 makeMonoBlockSize = 1024;
    }

    MakeMonoEffect::MakeMonoEffect (const juce::ValueTree& v, ClipEffects& owner)
        : ClipEffect (v, owner)
    {
        channels.referTo (state, IDs::channels, &edit.getUndoManager(), (int) averageOfFirstTwo);
    }

    MakeMonoEffect::~MakeMonoEffect()
    {
        notifyListenersOfDeletion();
    }

    ClipEffect::ClipEffectRenderJob::Ptr MakeMonoEffect::createRenderJob (const AudioFile& source, double sourceLengthSeconds)
    {
        return new MakeMonoRenderJob (edit.engine, getOutputFile(), source, makeMonoBlockSize,
                                      sourceLengthSeconds, channels.get());
    }

    void MakeMonoEffect::showProperties (SelectionManager& sm)
    {
        sm.select (this);
    }

    juce::String MakeMonoEffect::getSelectableDescription()
    {
        return TRANS ("Make Mono Editor");
    }

    //==============================================================================
    MakeMonoEffect::MakeMonoRenderJob::MakeMonoRenderJob (Engine& e, const AudioFile& dest, const AudioFile& src,
                                                          juce::int64 blockSizeToUse, double sourceLengthSeconds,
                                                          int choice)
        : BlockBasedRenderJob (e, dest, src, blockSizeToUse, sourceLengthSeconds), channelChoice (choice)
    {
    }

    bool MakeMonoEffect::MakeMonoRenderJob::renderNextBlock()
    {
        CRASH_TRACER

        const int n = startNextBlock();

        if (n == 0)
            return true;

        AudioScratchBuffer input ((int) reader->numChannels, n);

        if (! readBlock (input.buffer, position, n))
            return true;

        if (input.buffer.getNumChannels() < 2)
        {
            writeBlock (input.buffer, n);
            return isFinished();
        }

        AudioScratchBuffer mono (1, n);
        auto& out = mono.buffer;

        switch (channelChoice)
        {
            case leftOnly:
                out.copyFrom (0, 0, input.buffer, 0, 0, n);
                break;

            case rightOnly:
                out.copyFrom (0, 0, input.buffer, 1, 0, n);
                break;

            // Values the panel doesn't offer mix like the default rather than leaving
            // the pooled buffer's old contents in the file.
            case averageOfFirstTwo:
            default:
                out.copyFrom (0, 0, input.buffer.getReadPointer (0), n, 0.5f);
                out.addFrom (0, 0, input.buffer, 1, 0, n, 0.5f);
                break;
        }

        writeBlock (out, n);
        return isFinished();
    }
}
