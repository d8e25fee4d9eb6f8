#include "engine/plugins/internal/LevelMeterPlugin.h"

#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

namespace quellmark::engine
{
    const char* LevelMeterPlugin::xmlTypeName = "level";

    juce::ValueTree LevelMeterPlugin::create()
    {
        return juce::ValueTree (IDs::PLUGIN, { { IDs::type, xmlTypeName } });
    }

    LevelMeterPlugin::LevelMeterPlugin (const PluginCreationInfo& info)
        : Plugin (info)
    {
    }

    LevelMeterPlugin::~LevelMeterPlugin()
    {
        notifyListenersOfDeletion();
    }

    juce::String LevelMeterPlugin::getName() const                      { return TRANS("Level Meter"); }
    juce::String LevelMeterPlugin::getSelectableDescription()           { return TRANS("Level Meter Plugin"); }
}
