#include "engine/model/clips/ChordClip.h"

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    ChordClip::ChordClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : Clip (v, owner, id, Type::chord)
    {
    }

    ChordClip::~ChordClip()
    {
        notifyListenersOfDeletion();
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
