#include "engine/model/clips/effects/PluginEffect.h"

#include "engine/model/automation/AutomationCurveSource.h"
#include "engine/model/clips/effects/AudioNodeRenderJob.h"
#include "engine/model/edit/Edit.h"
#include "engine/playback/graph/PluginAudioNode.h"
#include "engine/playback/graph/WaveAudioNode.h"
#include "engine/plugins/PluginCache.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/RunOnMessageThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quellmark::engine
{
    namespace
    {
        constexpr int pluginUserWaitMs = 250;
        constexpr juce::int64 pluginRenderBlockSize = 512;

        // Plugins may need input ahead of their output (latency, look-ahead); a second
        // of pre-roll lets them settle before the first sample that is written.
        constexpr double pluginPrerollSeconds = 1.0;

        juce::int64 hashPluginText (const juce::String& s)
        {
            return s.hashCode64();
        }

        /** Counts itself as running from its set-up to its end, so that parameter moves
            the plugin makes while it renders aren't taken for the user's edits. */
        class PluginEffectRenderJob  : public AudioNodeRenderJob
        {
        public:
            PluginEffectRenderJob (std::shared_ptr<std::atomic<int>> counter, Engine& e, const AudioFile& dest,
                                   const AudioFile& src, std::unique_ptr<AudioNode> rootNode, double preroll)
                : AudioNodeRenderJob (e, dest, src, pluginRenderBlockSize, std::move (rootNode), preroll),
                  runningRenders (std::move (counter))
            {
            }

            ~PluginEffectRenderJob() override       { stopCounting(); }

            bool setUpRender() override
            {
                // Counted before the plugin is prepared: preparing may move parameters too.
                if (! std::exchange (counting, true))
                    ++*runningRenders;

                return AudioNodeRenderJob::setUpRender();
            }

            bool completeRender() override
            {
                const bool ok = AudioNodeRenderJob::completeRender();
                stopCounting();
                return ok;
            }

        private:
            std::shared_ptr<std::atomic<int>> runningRenders;
            bool counting = false;

            void stopCounting()
            {
                if (std::exchange (counting, false))
                    --*runningRenders;
            }
        };
    }

    //==============================================================================
    juce::int64 hashPlugin (const juce::ValueTree& effectState, Plugin& plugin)
    {
        const auto parent = effectState.getParent();
        const int index = parent.isValid() ? parent.indexOf (effectState) : -1;

        auto h = hashPluginText (juce::String (index + 1));
        const auto params = plugin.getAutomatableParameters();

        for (int i = params.size(); --i >= 0;)
        {
            auto& param = *params.getUnchecked (i);
            auto& curve = param.getCurve();
            const auto numPoints = curve.getNumPoints();

            if (numPoints == 0)
            {
                h = hashPluginText (juce::String (h) + juce::String ((double) param.getCurrentValue()));
                continue;
            }

            for (int j = 0; j < numPoints; ++j)
            {
                const auto point = curve.getPoint (j);
                h = hashPluginText (juce::String (h) + juce::String (point.time.inUnits())
                                + juce::String ((double) point.value) + juce::String ((double) point.curve));
            }
        }

        return h;
    }

    //==============================================================================
    PluginEffect::PluginEffect (const juce::ValueTree& v, ClipEffects& owner)
        : ClipEffect (v, owner)
    {
        currentCurve.referTo (state, IDs::currentCurve, &edit.getUndoManager(), 0);
        lastHash.referTo (state, IDs::hash, nullptr, 0);

        auto pluginState = state.getChildWithName (IDs::PLUGIN);

        if (! pluginState.isValid())
            return;

        // The plugin stays unloaded until a render or a hash needs it.
        pluginState.setProperty (IDs::process, false, nullptr);

        runOnMessageThreadAndWait ([this, pluginState]
        {
            plugin = edit.getPluginCache().getOrCreatePluginFor (pluginState);
        });

        if (plugin != nullptr)
            pluginUnloadInhibitor = std::make_unique<PluginUnloadInhibitor> (plugin, [this] { updateParameterListeners(); });
    }

    PluginEffect::~PluginEffect()
    {
        stopTimer();

        // The inhibitor switches the plugin off as it goes, which calls back here.
        pluginUnloadInhibitor.reset();

        if (plugin != nullptr && listeningToParameters)
            for (auto* p : plugin->getAutomatableParameters())
                p->removeListener (this);
    }

    void PluginEffect::updateParameterListeners()
    {
        if (plugin == nullptr)
            return;

        listeningToParameters = plugin->processing.get();

        for (auto* p : plugin->getAutomatableParameters())
        {
            if (listeningToParameters)
                p->addListener (this);
            else
                p->removeListener (this);
        }
    }

    //==============================================================================
    void PluginEffect::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (plugin != nullptr && plugin->isAutomationActive() && tree == plugin->state)
            return;

        if (property == IDs::hash || property == IDs::process)
            return;

        treeChanged();
    }

    void PluginEffect::curveHasChanged (AutomatableParameter&)
    {
        waitForUser();
    }

    void PluginEffect::currentValueChanged (AutomatableParameter& param)
    {
        // Only the user's edits count: a knob turned in the plugin's window arrives on the
        // message thread while no render of ours runs. Moves made by automation, by
        // modifiers or by the plugin itself while it renders would cancel that render
        // and hold the chain again and again.
        if (! juce::MessageManager::existsAndIsCurrentThread() || param.isAutomationActive()
             || runningRenders->load() > 0)
            return;

        // Without automation the parameter's value is what the hash covers, so a change
        // of it must render the chain again.
        if (param.getCurve().getNumPoints() == 0)
            waitForUser();
    }

    void PluginEffect::waitForUser()
    {
        ClipEffect::treeChanged();

        if (renderHold == nullptr)
            renderHold = std::make_unique<ClipEffects::RenderHold> (clipEffects);

        startTimer (pluginUserWaitMs);
    }

    void PluginEffect::timerCallback()
    {
        // A drag in progress keeps the hold; it goes once the button is up.
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            return;

        renderHold.reset();
        stopTimer();
    }

    //==============================================================================
    void PluginEffect::refreshAutomation()
    {
        if (plugin == nullptr)
            return;

        for (auto* p : plugin->getAutomatableParameters())
            p->getCurveSource().updateInterpolatedPoints();
    }

    ClipEffect::ClipEffectRenderJob::Ptr PluginEffect::createRenderJob (const AudioFile& source, double sourceLength)
    {
        if (pluginUnloadInhibitor != nullptr)
            pluginUnloadInhibitor->acquire();

        std::unique_ptr<AudioNode> node = std::make_unique<WaveAudioNode> (source, TimeRange (TimePosition(), TimePosition::fromUnits (sourceLength)),
                                                                           TimeDuration(), TimeRange(), 1.0f, 1.0,
                                                                           juce::AudioChannelSet::stereo());

        if (plugin != nullptr)
        {
            plugin->processing = true;
            node = std::make_unique<PluginAudioNode> (plugin, std::move (node));
        }

        ClipEffectRenderJob::Ptr job (new PluginEffectRenderJob (runningRenders, edit.engine, getOutputFile(), source,
                                                                 std::move (node), pluginPrerollSeconds));

        if (pluginUnloadInhibitor != nullptr)
        {
            pluginUnloadInhibitor->holdForJob (job);
            pluginUnloadInhibitor->release();
        }

        return job;
    }

    void PluginEffect::showProperties (SelectionManager& sm)
    {
        if (plugin != nullptr)
            sm.select (plugin.get(), false);
    }

    void PluginEffect::storeStateInTree()
    {
        if (plugin != nullptr)
            plugin->flushPluginStateToValueTree();
    }

    juce::int64 PluginEffect::getOwnSettingsHash() const
    {
        if (plugin == nullptr)
            return lastHash.get();

        // Hashing must not load a plugin that is resting.
        if (! plugin->processing.get() && lastHash.get() != 0)
            return lastHash.get();

        pluginUnloadInhibitor->acquire();
        const auto h = hashPlugin (state, *plugin);
        lastHash = h;
        pluginUnloadInhibitor->release();
        return h;
    }
}
