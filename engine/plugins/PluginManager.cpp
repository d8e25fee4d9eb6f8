#include "engine/plugins/PluginManager.h"

namespace quellmark::engine
{
    PluginManager::PluginManager (Engine& e)
        : engine (e)
    {
    }

    PluginManager::~PluginManager() = default;

    void PluginManager::initialise()
    {
        jassert (! initialised);
        // The engine's built-in plugin classes register here as they are added.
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
}
