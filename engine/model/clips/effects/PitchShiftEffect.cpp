#include "engine/model/clips/effects/PitchShiftEffect.h"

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

namespace quellmark::engine
{
    namespace
    {
        constexpr int pitchShiftUserWaitMs = 250;
        constexpr juce::int64 pitchShiftRenderBlockSize = 512;

        // The shifter needs input ahead of its output; a second of pre-roll lets it
        // settle before the first sample that is written.
        constexpr double pitchShiftPrerollSeconds = 1.0;
    }

    PitchShiftEffect::PitchShiftEffect (const juce::ValueTree& v, ClipEffects& owner)
        : ClipEffect (v, owner)
    {
        // Filling in the default state and making the plugin (which gives the state
        // an id) are not edits of the effect.
        state.removeListener (this);

        auto pluginState = state.getChildWithName (IDs::PLUGIN);

        if (! pluginState.isValid())
        {
            pluginState = PitchShiftPlugin::create();
            state.appendChild (pluginState, nullptr);
        }

        plugin = new PitchShiftPlugin ({ edit, pluginState, false });
        state.addListener (this);
    }

    PitchShiftEffect::~PitchShiftEffect()
    {
        stopTimer();
    }

    void PitchShiftEffect::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        // Automation playback writes its values into the plugin's state; that is not an edit.
        if (plugin != nullptr && plugin->isAutomationActive()
             && tree == plugin->state && property == IDs::semitonesUp)
            return;

        treeChanged();
    }

    void PitchShiftEffect::treeChanged()
    {
        ClipEffect::treeChanged();
        renderHold = std::make_unique<ClipEffects::RenderHold> (clipEffects);
        startTimer (pitchShiftUserWaitMs);
    }

    void PitchShiftEffect::timerCallback()
    {
        // A drag in progress keeps the hold; it goes once the button is up.
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            return;

        renderHold.reset();
        stopTimer();
    }

    void PitchShiftEffect::refreshAutomation()
    {
        if (plugin == nullptr)
            return;

        for (auto* p : plugin->getAutomatableParameters())
            p->getCurveSource().updateInterpolatedPoints();
    }

    ClipEffect::ClipEffectRenderJob::Ptr PitchShiftEffect::createRenderJob (const AudioFile& source, double sourceLength)
    {
        std::unique_ptr<AudioNode> node = std::make_unique<WaveAudioNode> (source, TimeRange (TimePosition(), TimePosition::fromUnits (sourceLength)),
                                                                           TimeDuration(), TimeRange(), 1.0f, 1.0,
                                                                           juce::AudioChannelSet::stereo());

        if (plugin != nullptr)
            node = std::make_unique<PluginAudioNode> (plugin, std::move (node));

        return new AudioNodeRenderJob (edit.engine, getOutputFile(), source, pitchShiftRenderBlockSize, std::move (node), pitchShiftPrerollSeconds);
    }

    void PitchShiftEffect::showProperties (SelectionManager& sm)
    {
        if (plugin != nullptr)
            sm.select (plugin.get(), false);
    }

    juce::int64 PitchShiftEffect::getOwnSettingsHash() const
    {
        return plugin != nullptr ? hashPlugin (state, *plugin) : 0;
    }
}
