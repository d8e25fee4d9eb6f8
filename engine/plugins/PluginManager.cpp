#include "engine/plugins/PluginManager.h"

#include "engine/plugins/internal/FreezePointPlugin.h"
#include "engine/plugins/internal/LevelMeterPlugin.h"
#include "engine/plugins/internal/PitchShiftPlugin.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    PluginManager::PluginManager (Engine& e)
        : engine (e)
    {
    }

    PluginManager::~PluginManager() = default;

    juce::Array<juce::PluginDescription> PluginManager::getARACompatiblePlugins() const
    {
        // No external plugins are scanned yet, so none can offer ARA editing.
        return {};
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
