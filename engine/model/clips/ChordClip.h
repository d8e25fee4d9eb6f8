#pragma once

#include "engine/model/clips/Clip.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace quellmark::engine
{
    /** A clip on the chord track that the clips following chords read. Any change
        to it tells every clip of the edit that tempo or pitch may have changed. */
    class ChordClip  : public Clip,
                       private juce::AsyncUpdater
    {
    public:
        ChordClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~ChordClip() override;

        void initialise() override;
        void tempoOrPitchChanged() override;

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
        void chordsChanged();

        void handleAsyncUpdate() override;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeParentChanged (juce::ValueTree&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordClip)
    };
}
