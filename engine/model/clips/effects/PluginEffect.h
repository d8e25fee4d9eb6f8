#pragma once

#include "engine/model/clips/PluginUnloadInhibitor.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/plugins/Plugin.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Runs any plugin the user picked over the clip's audio. The plugin's state is the
        PLUGIN child of the effect's tree; the plugin itself lives in the edit's plugin
        cache and is loaded ("process" on) only while a render or a hash needs it, which
        the effect's PluginUnloadInhibitor looks after.

        The last hash worked out while the plugin was loaded is kept in "hash", so that
        asking for the chain's hash does not load the plugin again. While the plugin is
        loaded the effect listens to its parameters: their changes are what make the
        chain render again.
    */
    class PluginEffect  : public ClipEffect,
                          public AutomatableParameter::Listener,
                          private juce::Timer
    {
    public:
        PluginEffect (const juce::ValueTree& effectState, ClipEffects&);
        ~PluginEffect() override;

        /** Changes inside the tree reach the chain through the plugin's parameters only. */
        void treeChanged() override     {}

        void refreshAutomation() override;
        ClipEffectRenderJob::Ptr createRenderJob (const AudioFile& source, double sourceLengthSeconds) override;
        bool hasPropertyPanel() const override                  { return true; }
        void showProperties (SelectionManager&) override;
        void storeStateInTree() override;
        juce::int64 getOwnSettingsHash() const override;

        void curveHasChanged (AutomatableParameter&) override;
        void currentValueChanged (AutomatableParameter&) override;

        /** Null when the PLUGIN child could not be turned into a plugin. */
        Plugin::Ptr plugin;

        /** Present exactly when there is a plugin. */
        std::unique_ptr<PluginUnloadInhibitor> pluginUnloadInhibitor;

        juce::CachedValue<int> currentCurve;

        /** The last hash computed while the plugin was loaded; 0 when none yet. */
        mutable juce::CachedValue<juce::int64> lastHash;

    private:
        std::unique_ptr<ClipEffects::RenderHold> renderHold;
        bool listeningToParameters = false;

        // How many of this effect's render jobs are between set-up and their end; shared
        // with the jobs, which may outlive the effect.
        std::shared_ptr<std::atomic<int>> runningRenders = std::make_shared<std::atomic<int>> (0);

        void updateParameterListeners();
        void waitForUser();

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEffect)
    };

    /** A hash of the plugin's parameters at the effect's place in the chain: each
        parameter's automation points, or its current value when it has none. */
    juce::int64 hashPlugin (const juce::ValueTree& effectState, Plugin&);
}
