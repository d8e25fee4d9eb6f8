#pragma once

#include "engine/model/clips/Clip.h"

namespace quellmark::engine
{
    /** A named, numbered marker on the marker track. */
    class MarkerClip  : public Clip
    {
    public:
        MarkerClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~MarkerClip() override;

        bool isMidi() const override                    { return false; }
        bool canBeAddedTo (ClipOwner&) override;
        bool isMuted() const override                   { return false; }
        juce::Colour getDefaultColour() const override;
        juce::String getSelectableDescription() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerClip)
    };
}
