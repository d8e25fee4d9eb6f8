#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quellmark::engine
{
    class Engine;

    /** The engine's plugin registry: the built-in plugin types by their type names. */
    class PluginManager
    {
    public:
        explicit PluginManager (Engine&);
        ~PluginManager();

        /** One registered built-in plugin type. */
        struct BuiltInType
        {
            explicit BuiltInType (const juce::String& typeName) : type (typeName) {}
            virtual ~BuiltInType() = default;

            const juce::String type;

            JUCE_DECLARE_NON_COPYABLE (BuiltInType)
        };

        /** Registers the engine's own built-in types; the engine's initialisation calls it once. */
        void initialise();
        bool isInitialised() const noexcept     { return initialised; }

        /** Appends a type, unless one with the same (case-sensitive) name is already
            registered: the first registration of a name wins. */
        void addBuiltInType (std::unique_ptr<BuiltInType>);

        /** The registered type with this name, or null. */
        BuiltInType* findBuiltInType (const juce::String& typeName) const;
        int getNumBuiltInTypes() const noexcept     { return builtInTypes.size(); }

        Engine& engine;

    private:
        juce::OwnedArray<BuiltInType> builtInTypes;
        bool initialised = false;

        JUCE_DECLARE_NON_COPYABLE (PluginManager)
    };
}
