#include "engine/model/clips/MarkerClip.h"

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/MarkerManager.h"
#include "engine/model/tracks/Track.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        juce::String markerNameFor (int number)
        {
            return TRANS ("Marker") + " " + juce::String (number);
        }
    }

    MarkerClip::MarkerClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : Clip (v, owner, id, Type::marker)
    {
    }

    MarkerClip::~MarkerClip()
    {
        notifyListenersOfDeletion();
    }

    void MarkerClip::initialise()
    {
        Clip::initialise();

        if (! state.hasProperty (IDs::markerID))
            state.setProperty (IDs::markerID, edit.getMarkerManager().nextUniqueMarkerID (1), nullptr);

        markerID.referTo (state, IDs::markerID, &edit.getUndoManager());

        if (getName() == TRANS ("New Marker"))
            clipName = markerNameFor (markerID.get());

        setSpeedRatio (1.0);
    }

    void MarkerClip::setMarkerID (int newID)
    {
        if (getName() == markerNameFor (markerID.get()))
            clipName = markerNameFor (newID);

        markerID = newID;
    }

    bool MarkerClip::canBeAddedTo (ClipOwner& owner)
    {
        auto* t = dynamic_cast<Track*> (&owner);
        return t != nullptr && t->isMarkerTrack();
    }

    juce::Colour MarkerClip::getColour() const
    {
        const auto stored = Clip::getColour();
        const auto defaultColour = getDefaultColour();

        if (stored != defaultColour)
            return stored;

        switch (getSyncType())
        {
            case syncAbsolute:  return defaultColour.withHue (0.0f);
            case syncBarsBeats: return defaultColour;
            default:            return stored;
        }
    }

    juce::Colour MarkerClip::getDefaultColour() const
    {
        return juce::Colours::red.withHue (1.0f / 9.0f);
    }

    juce::String MarkerClip::getSelectableDescription()
    {
        return TRANS ("Marker Clip") + " - \"" + getName() + "\"";
    }

    void MarkerClip::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (tree == state)
        {
            if (property == IDs::markerID)
            {
                markerID.forceUpdateOfCachedValue();
                changed();
            }
            else if (property == IDs::sync)
            {
                SelectionManager::refreshAllPropertyPanels();
                changed();
            }
        }

        Clip::valueTreePropertyChanged (tree, property);
    }
}
