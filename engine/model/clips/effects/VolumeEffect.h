#pragma once

#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Applies a gain curve to the clip's audio: a volume-and-pan plugin, kept as the
        PLUGIN child of the effect's tree, whose volume automation draws the curve.

        While the user is still editing (a mouse button is down) the effect holds the
        chain back from rendering again.
    */
    class VolumeEffect  : public ClipEffect,
                          private juce::Timer
    {
    public:
        VolumeEffect (const juce::ValueTree& effectState, ClipEffects&);
        ~VolumeEffect() override;

        void treeChanged() override;
        void refreshAutomation() override;
        ClipEffectRenderJob::Ptr createRenderJob (const AudioFile& source, double sourceLengthSeconds) override;
        bool hasPropertyPanel() const override                  { return true; }
        void showProperties (SelectionManager&) override;
        juce::int64 getOwnSettingsHash() const override;

        /** Null only when the plugin could not be made. */
        VolumeAndPanPlugin::Ptr plugin;

    private:
        std::unique_ptr<ClipEffects::RenderHold> renderHold;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void timerCallback() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeEffect)
    };
}
