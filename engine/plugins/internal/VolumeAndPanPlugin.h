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

        juce::CachedValue<float> volume, pan;
        AutomatableParameter::Ptr volParam, panParam;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeAndPanPlugin)
    };
}
