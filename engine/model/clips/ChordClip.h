#pragma once

#include "engine/model/clips/Clip.h"

namespace quellmark::engine
{
    /** A clip on the chord track that the clips following chords read. */
    class ChordClip  : public Clip
    {
    public:
        ChordClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~ChordClip() override;

        bool isMidi() const override                    { return false; }
        bool canBeAddedTo (ClipOwner&) override;
        bool isMuted() const override                   { return false; }
        juce::Colour getDefaultColour() const override;
        juce::String getSelectableDescription() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordClip)
    };
}
