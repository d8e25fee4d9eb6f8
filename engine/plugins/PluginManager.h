#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/plugins/Plugin.h"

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

            /** Makes a plugin of this type; a type that only reserves its name makes none. */
            virtual Plugin::Ptr create (const PluginCreationInfo&)     { return {}; }

            JUCE_DECLARE_NON_COPYABLE (BuiltInType)
        };

        /** The built-in type of a plugin class with a static xmlTypeName. */
        template <typename PluginClass>
        struct BuiltInTypeFor  : public BuiltInType
        {
            BuiltInTypeFor() : BuiltInType (PluginClass::xmlTypeName) {}

            Plugin::Ptr create (const PluginCreationInfo& info) override
            {
                return new PluginClass (info);
            }
        };

        template <typename PluginClass>
        void createBuiltInType()        { addBuiltInType (std::make_unique<BuiltInTypeFor<PluginClass>>()); }

        /** Registers the engine's own built-in types; the engine's initialisation calls it once. */
        void initialise();
        bool isInitialised() const noexcept     { return initialised; }

        /** Appends a type, unless one with the same (case-sensitive) name is already
            registered: the first registration of a name wins. */
        void addBuiltInType (std::unique_ptr<BuiltInType>);

        /** The registered type with this name, or null. */
        BuiltInType* findBuiltInType (const juce::String& typeName) const;
        int getNumBuiltInTypes() const noexcept     { return builtInTypes.size(); }

        /** A new plugin of the kind named by the state's "type", or null when no
            registered type can make one. */
        Plugin::Ptr createNewPlugin (const PluginCreationInfo&) const;

        /** The known plugins that can edit audio clips through ARA (the Melodyne
            stretch mode); empty while no such plugin has been found. */
        juce::Array<juce::PluginDescription> getARACompatiblePlugins() const;

        /** True for Melodyne from major version 4 on, the first that edits through ARA. */
        static bool isARACompatible (const juce::PluginDescription&);

        /** The plugins of other makers that have been found. */
        juce::KnownPluginList knownPluginList;

        Engine& engine;

    private:
        juce::OwnedArray<BuiltInType> builtInTypes;
        bool initialised = false;

        JUCE_DECLARE_NON_COPYABLE (PluginManager)
    };
}
