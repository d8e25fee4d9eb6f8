#pragma once

#include "engine/model/clips/Clip.h"

#include <memory>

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

        /** The generator that holds the progression, key and scale, made first (with
            an empty PATTERNGENERATOR child) when the clip has none. */
        PatternGenerator* getPatternGenerator() override;

    private:
        std::unique_ptr<PatternGenerator> patternGenerator;   // lives while the state has a PATTERNGENERATOR child

        void createPatternGenerator (const juce::ValueTree&);
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordClip)
    };
}
