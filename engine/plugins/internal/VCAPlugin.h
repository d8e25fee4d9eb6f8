#pragma once

#include "engine/plugins/Plugin.h"

namespace quellmark::engine
{
    /** The VCA fader of a folder track: its volume, a fader position from 0 to 1,
        scales the volume of the tracks inside the folder. */
    class VCAPlugin  : public Plugin
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<VCAPlugin>;

        explicit VCAPlugin (const PluginCreationInfo&);
        ~VCAPlugin() override;

        static const char* xmlTypeName;

        /** A new PLUGIN state of this type. */
        static juce::ValueTree create();

        juce::String getName() const override;
        juce::String getPluginType() override                   { return xmlTypeName; }

        juce::CachedValue<float> volumeValue;
        AutomatableParameter::Ptr volParam;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VCAPlugin)
    };
}
