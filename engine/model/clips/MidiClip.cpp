#include "engine/model/clips/MidiClip.h"

#include "engine/midi/MidiList.h"
#include "engine/midi/PatternGenerator.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    MidiClip::MidiClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : Clip (v, owner, id, Type::midi)
    {
        auto* um = &edit.getUndoManager();
        level.dbGain.referTo (state, IDs::volDb, um);
        level.mute.referTo (state, IDs::mute, um);
        sendBankChange.referTo (state, IDs::sendBankChange, um, true);

        if (auto generatorState = state.getChildWithName (IDs::PATTERNGENERATOR); generatorState.isValid())
            patternGenerator = std::make_unique<PatternGenerator> (*this, generatorState);
    }

    MidiClip::~MidiClip()
    {
        patternGenerator.reset();
        notifyListenersOfDeletion();
    }

    MidiList& MidiClip::getSequence() const
    {
        auto sequenceState = state.getChildWithName (IDs::SEQUENCE);

        if (! sequenceState.isValid())
        {
            if (emptySequence == nullptr)
                emptySequence = std::make_unique<MidiList>();

            return *emptySequence;
        }

        if (sequence == nullptr || sequence->state != sequenceState)
            sequence = std::make_unique<MidiList> (sequenceState, &edit.getUndoManager());

        return *sequence;
    }

    PatternGenerator* MidiClip::getPatternGenerator()
    {
        if (! state.getChildWithName (IDs::PATTERNGENERATOR).isValid())
            state.addChild (juce::ValueTree (IDs::PATTERNGENERATOR), -1, &edit.getUndoManager());

        return patternGenerator.get();
    }

    void MidiClip::valueTreeChildAdded (juce::ValueTree& parentTree, juce::ValueTree& child)
    {
        Clip::valueTreeChildAdded (parentTree, child);

        if (child.hasType (IDs::PATTERNGENERATOR))
            patternGenerator = std::make_unique<PatternGenerator> (*this, child);
    }

    void MidiClip::valueTreeChildRemoved (juce::ValueTree& parentTree, juce::ValueTree& child, int index)
    {
        Clip::valueTreeChildRemoved (parentTree, child, index);

        if (patternGenerator != nullptr && patternGenerator->state == child)
            patternGenerator.reset();
    }

    bool MidiClip::canBeAddedTo (ClipOwner& owner)
    {
        return canContainMIDI (owner);
    }

    juce::Colour MidiClip::getDefaultColour() const
    {
        return juce::Colours::red.withHue (1.0f / 3.0f);
    }

    juce::String MidiClip::getSelectableDescription()
    {
        return TRANS ("MIDI Clip") + " - \"" + getName() + "\"";
    }
}
