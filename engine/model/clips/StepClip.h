#pragma once

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipLevel.h"

namespace quellmark::engine
{
    /** A clip of step-sequencer patterns on an audio track. */
    class StepClip  : public Clip
    {
    public:
        StepClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~StepClip() override;

        bool isMidi() const override                    { return false; }
        bool canBeAddedTo (ClipOwner&) override;
        bool isMuted() const override                   { return level.mute.get(); }
        void setMuted (bool m) override                 { level.mute = m; }
        juce::Colour getDefaultColour() const override;
        juce::String getSelectableDescription() override;

        /** Volume and mute, shared with playback. */
        ClipLevel level;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepClip)
    };
}
