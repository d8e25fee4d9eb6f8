#pragma once

#include "engine/plugins/Plugin.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        Sets the level (a fader position, 0 to 1) and the stereo position (-1 left to
        1 right) of a track's audio. The edit keeps one more, made with the master flag,
        as its master volume and pan.
    */
    class VolumeAndPanPlugin  : public Plugin
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<VolumeAndPanPlugin>;

        VolumeAndPanPlugin (const PluginCreationInfo&, bool isMasterVolume);
        explicit VolumeAndPanPlugin (const PluginCreationInfo& info)  : VolumeAndPanPlugin (info, false) {}
        ~VolumeAndPanPlugin() override;

        static const char* xmlTypeName;

        /** A new PLUGIN state of this type. */
        static juce::ValueTree create();

        juce::String getName() const override;
        juce::String getPluginType() override                   { return xmlTypeName; }

        const bool isMasterVolume;

        /** The gains the current volume and pan give the left and right channels, by
            the engine's pan law (a mono signal gets the volume's gain alone). */
        void getChannelGains (float& leftGain, float& rightGain) const noexcept;

        juce::CachedValue<float> volume, pan;
        AutomatableParameter::Ptr volParam, panParam;

    protected:
        void initialise (const PluginInitialisationInfo&) override;
        void reset() override;
        void applyToBuffer (const PluginRenderContext&) override;

    private:
        // The gains of the previous block, ramped from so that changes don't click.
        float lastLeftGain = 1.0f, lastRightGain = 1.0f;
        bool hasLastGains = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeAndPanPlugin)
    };
}
