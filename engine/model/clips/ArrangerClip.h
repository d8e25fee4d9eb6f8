#pragma once

#include "engine/model/clips/Clip.h"

namespace quellmark::engine
{
    /** A section of the arrangement on the arranger track. */
    class ArrangerClip  : public Clip
    {
    public:
        ArrangerClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~ArrangerClip() override;

        bool isMidi() const override                    { return false; }
        bool canBeAddedTo (ClipOwner&) override;
        bool isMuted() const override                   { return false; }
        juce::Colour getDefaultColour() const override;
        juce::String getSelectableDescription() override;

    protected:
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangerClip)
    };
}
