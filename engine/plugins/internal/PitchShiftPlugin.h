#pragma once

#include "engine/plugins/Plugin.h"
#include "engine/timestretch/TimeStretcher.h"
#include "engine/utilities/AudioFifo.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        Moves the pitch of its audio by a number of semitones ("semitonesUp", -24 to
        24) without changing its length, through the engine's time-stretcher.

        The stretcher needs audio ahead of what it gives out, so the plugin delays its
        output by a fixed latency, reported once it is initialised.
    */
    class PitchShiftPlugin  : public Plugin
    {
    public:
        explicit PitchShiftPlugin (const PluginCreationInfo&);
        ~PitchShiftPlugin() override;

        static const char* xmlTypeName;

        /** A new PLUGIN state of this type. */
        static juce::ValueTree create();

        juce::String getName() const override;
        juce::String getPluginType() override                   { return xmlTypeName; }

        double getLatencySeconds() override;
        void reset() override;

        juce::CachedValue<float> semitones;
        AutomatableParameter::Ptr semitonesParam;

    protected:
        void initialise (const PluginInitialisationInfo&) override;
        void deinitialise() override;
        void applyToBuffer (const PluginRenderContext&) override;

    private:
        static constexpr int numStretchChannels = 2;

        TimeStretcher stretcher;
        AudioFifo inputFifo, outputFifo;
        juce::AudioBuffer<float> silence;
        std::atomic<int> latencySamples { 0 };
        float appliedSemitones = 0.0f;

        void primeOutput();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchShiftPlugin)
    };
}
