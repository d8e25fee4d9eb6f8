#include "engine/plugins/PluginManager.h"

#include "engine/plugins/internal/FreezePointPlugin.h"
#include "engine/plugins/internal/LevelMeterPlugin.h"
#include "engine/plugins/internal/PitchShiftPlugin.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::engine
{
    PluginManager::PluginManager (Engine& e)
        : engine (e)
    {
    }

    PluginManager::~PluginManager() = default;

    juce::Array<juce::PluginDescription> PluginManager::getARACompatiblePlugins() const
    {
        juce::Array<juce::PluginDescription> result;

        for (const auto& d : knownPluginList.getTypes())
            if (isARACompatible (d))
                result.add (d);

        return result;
    }

    bool PluginManager::isARACompatible (const juce::PluginDescription& d)
    {
        return d.name.contains ("Melodyne")
                && juce::StringArray::fromTokens (d.version, ".", {})[0].trim().getIntValue() > 3;
    }

    void PluginManager::initialise()
    {
        jassert (! initialised);
        createBuiltInType<VolumeAndPanPlugin>();
        createBuiltInType<LevelMeterPlugin>();
        createBuiltInType<VCAPlugin>();
        createBuiltInType<PitchShiftPlugin>();
        createBuiltInType<FreezePointPlugin>();
        initialised = true;
    }

    void PluginManager::addBuiltInType (std::unique_ptr<BuiltInType> type)
    {
        jassert (type != nullptr);

        if (type != nullptr && findBuiltInType (type->type) == nullptr)
            builtInTypes.add (type.release());
    }

    PluginManager::BuiltInType* PluginManager::findBuiltInType (const juce::String& typeName) const
    {
        for (auto* t : builtInTypes)
            if (t->type == typeName)
                return t;

        return nullptr;
    }

    Plugin::Ptr PluginManager::createNewPlugin (const PluginCreationInfo& info) const
    {
        if (auto* type = findBuiltInType (info.state[IDs::type].toString()))
            return type->create (info);

        return {};
    }
}
