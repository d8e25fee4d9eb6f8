#pragma once

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipLevel.h"

namespace quellmark::engine
{
    /** A clip that plays a MIDI sequence on an audio track. */
    class MidiClip  : public Clip
    {
    public:
        MidiClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~MidiClip() override;

        bool isMidi() const override                    { return true; }
        bool canBeAddedTo (ClipOwner&) override;
        bool isMuted() const override                   { return level.mute.get(); }
        void setMuted (bool m) override                 { level.mute = m; }
        juce::Colour getDefaultColour() const override;
        juce::String getSelectableDescription() override;

        /** Volume and mute, shared with playback. */
        ClipLevel level;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiClip)
    };
}
