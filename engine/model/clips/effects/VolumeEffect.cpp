#include "engine/model/clips/effects/VolumeEffect.h"

#include "engine/model/automation/AutomationCurveSource.h"
#include "engine/model/clips/effects/AudioNodeRenderJob.h"
#include "engine/model/clips/effects/PluginEffect.h"
#include "engine/model/edit/Edit.h"
#include "engine/playback/graph/PluginAudioNode.h"
#include "engine/playback/graph/WaveAudioNode.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        constexpr int volumeUserWaitMs = 500;
        constexpr juce::int64 volumeRenderBlockSize = 128;
    }

    VolumeEffect::VolumeEffect (const juce::ValueTree& v, ClipEffects& owner)
        : ClipEffect (v, owner)
    {
        // Filling in the default state and making the plugin (which gives the state
        // an id) are not edits of the effect.
        state.removeListener (this);

        auto pluginState = state.getChildWithName (IDs::PLUGIN);

        if (! pluginState.isValid())
        {
            pluginState = VolumeAndPanPlugin::create();
            // The fader position of 0 dB, worked out in single precision as the fader does.
            pluginState.setProperty (IDs::volume, (double) std::exp (-0.3f), nullptr);
            state.appendChild (pluginState, nullptr);
        }

        plugin = new VolumeAndPanPlugin ({ edit, pluginState, false });
        state.addListener (this);
    }

    VolumeEffect::~VolumeEffect()
    {
        stopTimer();
    }

    void VolumeEffect::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (plugin == nullptr)
            return;

        // Automation playback writes its values into the plugin's state; that is not an edit.
        if (plugin->isAutomationActive() && tree == plugin->state
             && (property == IDs::volume || property == IDs::pan))
            return;

        treeChanged();
    }

    void VolumeEffect::treeChanged()
    {
        ClipEffect::treeChanged();
        renderHold = std::make_unique<ClipEffects::RenderHold> (clipEffects);
        startTimer (volumeUserWaitMs);
    }

    void VolumeEffect::timerCallback()
    {
        // A drag in progress keeps the hold; it goes once the button is up.
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            return;

        renderHold.reset();
        stopTimer();
    }

    void VolumeEffect::refreshAutomation()
    {
        if (plugin == nullptr)
            return;

        for (auto* p : plugin->getAutomatableParameters())
            p->getCurveSource().updateInterpolatedPoints();
    }

    ClipEffect::ClipEffectRenderJob::Ptr VolumeEffect::createRenderJob (const AudioFile& source, double sourceLength)
    {
        std::unique_ptr<AudioNode> node = std::make_unique<WaveAudioNode> (source, TimeRange (TimePosition(), TimePosition::fromUnits (sourceLength)),
                                                                           TimeDuration(), TimeRange(), 1.0f, 1.0,
                                                                           juce::AudioChannelSet::stereo());

        if (plugin != nullptr)
            node = std::make_unique<PluginAudioNode> (plugin, std::move (node));

        return new AudioNodeRenderJob (edit.engine, getOutputFile(), source, volumeRenderBlockSize, std::move (node), 0.0);
    }

    void VolumeEffect::showProperties (SelectionManager& sm)
    {
        if (plugin != nullptr)
            sm.select (plugin.get(), false);
    }

    juce::int64 VolumeEffect::getOwnSettingsHash() const
    {
        return plugin != nullptr ? hashPlugin (state, *plugin) : 0;
    }
}
