#include "engine/model/clips/ChordClip.h"

#include "engine/midi/PatternGenerator.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    ChordClip::ChordClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : Clip (v, owner, id, Type::chord)
    {
        if (auto generatorState = state.getChildWithName (IDs::PATTERNGENERATOR); generatorState.isValid())
            createPatternGenerator (generatorState);
    }

    ChordClip::~ChordClip()
    {
        patternGenerator.reset();
        notifyListenersOfDeletion();
    }

    PatternGenerator* ChordClip::getPatternGenerator()
    {
        if (! state.getChildWithName (IDs::PATTERNGENERATOR).isValid())
            state.addChild (juce::ValueTree (IDs::PATTERNGENERATOR), -1, &edit.getUndoManager());

        return patternGenerator.get();
    }

    void ChordClip::createPatternGenerator (const juce::ValueTree& generatorState)
    {
        patternGenerator = std::make_unique<PatternGenerator> (*this, generatorState);

        // A chord clip always stands for at least one chord.
        if (patternGenerator->getProgression().isEmpty())
            patternGenerator->setChordProgression ({ "i" });
    }

    void ChordClip::valueTreeChildAdded (juce::ValueTree& parentTree, juce::ValueTree& child)
    {
        Clip::valueTreeChildAdded (parentTree, child);

        if (child.hasType (IDs::PATTERNGENERATOR))
            createPatternGenerator (child);
    }

    void ChordClip::valueTreeChildRemoved (juce::ValueTree& parentTree, juce::ValueTree& child, int index)
    {
        Clip::valueTreeChildRemoved (parentTree, child, index);

        if (patternGenerator != nullptr && patternGenerator->state == child)
            patternGenerator.reset();
    }

    bool ChordClip::canBeAddedTo (ClipOwner& owner)
    {
        auto* t = dynamic_cast<Track*> (&owner);
        return t != nullptr && t->isChordTrack();
    }

    juce::Colour ChordClip::getDefaultColour() const
    {
        return juce::Colours::red.withHue (1.0f / 9.0f);
    }

    juce::String ChordClip::getSelectableDescription()
    {
        return TRANS ("Chord Clip");
    }
}
