#include "engine/model/clips/MidiClip.h"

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
    }

    MidiClip::~MidiClip()
    {
        notifyListenersOfDeletion();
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
