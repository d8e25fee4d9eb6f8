#pragma once

#include "engine/plugins/Plugin.h"

namespace quellmark::engine
{
    /** Measures the levels of the audio passing through it, for the track's meters. */
    class LevelMeterPlugin  : public Plugin
    {
    public:
        explicit LevelMeterPlugin (const PluginCreationInfo&);
        ~LevelMeterPlugin() override;

        static const char* xmlTypeName;

        /** A new PLUGIN state of this type. */
        static juce::ValueTree create();

        juce::String getName() const override;
        juce::String getPluginType() override                   { return xmlTypeName; }
        juce::String getSelectableDescription() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterPlugin)
    };
}
