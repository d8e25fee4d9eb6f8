#include "engine/model/clips/StepClip.h"

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    StepClip::StepClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : Clip (v, owner, id, Type::step)
    {
        auto* um = &edit.getUndoManager();
        level.dbGain.referTo (state, IDs::volDb, um);
        level.mute.referTo (state, IDs::mute, um);
    }

    StepClip::~StepClip()
    {
        notifyListenersOfDeletion();
    }

    bool StepClip::canBeAddedTo (ClipOwner& owner)
    {
        return canContainMIDI (owner);
    }

    juce::Colour StepClip::getDefaultColour() const
    {
        return juce::Colours::red.withHue (1.0f / 3.0f);
    }

    juce::String StepClip::getSelectableDescription()
    {
        return TRANS ("Step Clip") + " - \"" + getName() + "\"";
    }
}
