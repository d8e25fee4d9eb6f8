#pragma once

#include "engine/plugins/Plugin.h"

#include <juce_events/juce_events.h>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The live plugins of an edit, one per PLUGIN state. Lists, racks and clip
        effects ask it for the plugin of a state, so that a state moved from one
        owner to another keeps its plugin. Once a second, plugins that nobody but the
        cache holds any more are let go.
    */
    class PluginCache  : private juce::Timer
    {
    public:
        explicit PluginCache (Edit&);
        ~PluginCache() override;

        /** The live plugin of the state, made through the engine's plugin manager and
            initialised when there is none yet; null when none can be made. */
        Plugin::Ptr getOrCreatePluginFor (const juce::ValueTree& pluginState);

        /** The live plugin of the state, or null. */
        Plugin::Ptr getPluginFor (const juce::ValueTree& pluginState) const;

        /** The live plugin with this id, or null. */
        Plugin::Ptr getPluginFor (EditItemID) const;

        /** A copy of the live plugins, taken under the cache's lock. */
        Plugin::Array getPlugins() const;

        Edit& edit;

    private:
        mutable juce::CriticalSection lock;
        Plugin::Array activePlugins;

        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginCache)
    };
}
