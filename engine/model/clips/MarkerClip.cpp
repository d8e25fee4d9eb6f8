#include "engine/model/clips/MarkerClip.h"

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    MarkerClip::MarkerClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : Clip (v, owner, id, Type::marker)
    {
    }

    MarkerClip::~MarkerClip()
    {
        notifyListenersOfDeletion();
    }

    bool MarkerClip::canBeAddedTo (ClipOwner& owner)
    {
        auto* t = dynamic_cast<Track*> (&owner);
        return t != nullptr && t->isMarkerTrack();
    }

    juce::Colour MarkerClip::getDefaultColour() const
    {
        return juce::Colours::red.withHue (1.0f / 9.0f);
    }

    juce::String MarkerClip::getSelectableDescription()
    {
        return TRANS ("Marker Clip") + " - \"" + getName() + "\"";
    }
}
