#include "engine/plugins/internal/PitchShiftPlugin.h"

#include "engine/model/edit/Edit.h"
#include "engine/utilities/AudioUtilities.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

namespace quellmark::engine
{
    const char* PitchShiftPlugin::xmlTypeName = "pitchShifter";

    juce::ValueTree PitchShiftPlugin::create()
    {
        return juce::ValueTree (IDs::PLUGIN, { { IDs::type, xmlTypeName } });
    }

    PitchShiftPlugin::PitchShiftPlugin (const PluginCreationInfo& info)
        : Plugin (info)
    {
        semitones.referTo (state, IDs::semitonesUp, &edit.getUndoManager(), 0.0f);

        semitonesParam = new AutomatableParameter ("semitones up", TRANS("Semitones"), *this, { -24.0f, 24.0f });
        semitonesParam->valueToStringFunction = [] (float v) { return describeSemitones (v); };
        addAutomatableParameter (semitonesParam);
        semitonesParam->attachToCurrentValue (semitones);
    }

    PitchShiftPlugin::~PitchShiftPlugin()
    {
        notifyListenersOfDeletion();
        semitonesParam->detachFromCurrentValue();
    }

    juce::String PitchShiftPlugin::getName() const
    {
        return TRANS("Pitch Shifter");
    }

    double PitchShiftPlugin::getLatencySeconds()
    {
        return isInitialised() ? latencySamples.load() / getSampleRate() : 0.0;
    }

    void PitchShiftPlugin::initialise (const PluginInitialisationInfo& info)
    {
        const auto blockSize = juce::jmax (1, info.blockSizeSamples);

        stretcher.initialise (info.sampleRate, blockSize, numStretchChannels,
                              TimeStretcher::defaultMode, {}, true);

        // The stretcher asks for the most input before its first block at the highest
        // pitch; delaying by that (and a block of slack for the blocks that follow)
        // keeps the latency the same whatever the shift is or becomes later.
        const auto range = semitonesParam->valueRange;
        stretcher.setSpeedAndPitch (1.0, range.end);
        const auto firstBlockFrames = stretcher.getFramesNeeded();
        stretcher.reset();

        appliedSemitones = semitonesParam->getCurrentValue();
        stretcher.setSpeedAndPitch (1.0, appliedSemitones);

        // Without a stretcher the audio passes unchanged and undelayed.
        const auto maxNeeded = stretcher.isInitialised() ? stretcher.getMaxFramesNeeded() : 0;
        latencySamples = stretcher.isInitialised() ? firstBlockFrames + blockSize : 0;

        inputFifo.setSize (numStretchChannels, maxNeeded + 2 * blockSize);
        outputFifo.setSize (numStretchChannels, latencySamples + 4 * blockSize);
        silence.setSize (numStretchChannels, blockSize);
        silence.clear();

        primeOutput();
    }

    void PitchShiftPlugin::deinitialise()
    {
        // Lets the stream's memory go until the next initialisation.
        stretcher.reset();
        inputFifo.setSize (numStretchChannels, 1);
        outputFifo.setSize (numStretchChannels, 1);
    }

    void PitchShiftPlugin::reset()
    {
        if (! isInitialised())
            return;

        stretcher.reset();
        inputFifo.setSize (inputFifo.getNumChannels(), inputFifo.getCapacity());
        outputFifo.setSize (outputFifo.getNumChannels(), outputFifo.getCapacity());
        primeOutput();
    }

    void PitchShiftPlugin::primeOutput()
    {
        // The output starts with the latency's worth of silence, so that every block
        // finds its samples ready while the stretcher collects the input it needs.
        for (int remaining = latencySamples; remaining > 0;)
        {
            const auto n = juce::jmin (remaining, silence.getNumSamples());

            if (! outputFifo.writeFromBuffer (silence, 0, n))
                break;

            remaining -= n;
        }
    }

    void PitchShiftPlugin::applyToBuffer (const PluginRenderContext& rc)
    {
        if (! stretcher.isInitialised())
            return;

        auto& buffer = *rc.destBuffer;
        const auto start = rc.bufferStartSample;
        const auto num = juce::jmin (rc.bufferNumSamples, buffer.getNumSamples() - start);

        if (num <= 0 || start < 0)
            return;

        if (const auto wanted = semitonesParam->getCurrentValue(); wanted != appliedSemitones)
            if (stretcher.setSpeedAndPitch (1.0, wanted))
                appliedSemitones = wanted;

        const auto blockSize = silence.getNumSamples();

        for (int done = 0; done < num;)
        {
            const auto chunk = juce::jmin (num - done, blockSize);
            inputFifo.writeFromBuffer (buffer, start + done, chunk);

            for (;;)
            {
                const auto needed = stretcher.getFramesNeeded();

                if (needed > inputFifo.getNumReady() || outputFifo.getFreeSpace() < blockSize)
                    break;

                if (stretcher.processData (inputFifo, needed, outputFifo) <= 0)
                    break;
            }

            if (! outputFifo.readAudio (buffer, start + done, chunk))
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.clear (ch, start + done, chunk);

            done += chunk;
        }
    }
}
