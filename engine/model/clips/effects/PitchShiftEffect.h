#pragma once

#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/plugins/internal/PitchShiftPlugin.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Moves the pitch of the clip's audio through the engine's pitch shifter, whose
        state is the PLUGIN child of the effect's tree. The shifter's latency is taken
        out of the rendered file.
    */
    class PitchShiftEffect  : public ClipEffect,
                              private juce::Timer
    {
    public:
        PitchShiftEffect (const juce::ValueTree& effectState, ClipEffects&);
        ~PitchShiftEffect() override;

        void treeChanged() override;
        void refreshAutomation() override;
        ClipEffectRenderJob::Ptr createRenderJob (const AudioFile& source, double sourceLengthSeconds) override;
        bool hasPropertyPanel() const override                  { return true; }
        void showProperties (SelectionManager&) override;
        juce::int64 getOwnSettingsHash() const override;

        /** Null only when the plugin could not be made. */
        juce::ReferenceCountedObjectPtr<PitchShiftPlugin> plugin;

    private:
        std::unique_ptr<ClipEffects::RenderHold> renderHold;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchShiftEffect)
    };
}
