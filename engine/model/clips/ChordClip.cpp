#include "engine/model/clips/ChordClip.h"

#include "engine/midi/PatternGenerator.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

namespace quellmark::engine
{
    ChordClip::ChordClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : Clip (v, owner, id, Type::chord)
    {
        if (clipName.get().isEmpty())
            clipName = TRANS ("Chord");

        if (auto generatorState = state.getChildWithName (IDs::PATTERNGENERATOR); generatorState.isValid())
            createPatternGenerator (generatorState);
    }

    ChordClip::~ChordClip()
    {
        notifyListenersOfDeletion();
        state.removeListener (this);
        cancelPendingUpdate();
        patternGenerator.reset();

        // Its track usually lets go of the clip before the clip hears that its tree left
        // the track, so the clips that followed its chords are told here. While the edit
        // itself goes away the tree keeps its parent and nothing is sent.
        if (edit.isFullyConstructedEdit() && ! state.getParent().isValid())
            edit.sendTempoChangeToClips();
    }

    void ChordClip::initialise()
    {
        Clip::initialise();
        setSpeedRatio (1.0);
    }

    void ChordClip::tempoOrPitchChanged()
    {
        if (patternGenerator != nullptr)
            patternGenerator->triggerAutoUpdate();

        changed();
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

    void ChordClip::chordsChanged()
    {
        changed();
        triggerAsyncUpdate();
    }

    void ChordClip::handleAsyncUpdate()
    {
        edit.sendTempoChangeToClips();
    }

    void ChordClip::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        chordsChanged();
        Clip::valueTreePropertyChanged (tree, property);
    }

    void ChordClip::valueTreeChildAdded (juce::ValueTree& parentTree, juce::ValueTree& child)
    {
        Clip::valueTreeChildAdded (parentTree, child);

        if (child.hasType (IDs::PATTERNGENERATOR))
            createPatternGenerator (child);

        chordsChanged();
    }

    void ChordClip::valueTreeChildRemoved (juce::ValueTree& parentTree, juce::ValueTree& child, int index)
    {
        Clip::valueTreeChildRemoved (parentTree, child, index);

        if (parentTree == state && child.hasType (IDs::PATTERNGENERATOR))
            patternGenerator.reset();

        chordsChanged();
    }

    void ChordClip::valueTreeParentChanged (juce::ValueTree& tree)
    {
        // Taken off its track: the clips that followed its chords must know at once.
        if (! tree.getParent().isValid())
            edit.sendTempoChangeToClips();

        if (tree == state)
            Clip::valueTreeParentChanged (tree);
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
