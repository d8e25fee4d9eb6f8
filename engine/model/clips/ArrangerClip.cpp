#include "engine/model/clips/ArrangerClip.h"

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"

namespace quellmark::engine
{
    ArrangerClip::ArrangerClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : Clip (v, owner, id, Type::arranger)
    {
    }

    ArrangerClip::~ArrangerClip()
    {
        notifyListenersOfDeletion();
    }

    bool ArrangerClip::canBeAddedTo (ClipOwner& owner)
    {
        auto* t = dynamic_cast<Track*> (&owner);
        return t != nullptr && t->isArrangerTrack();
    }

    juce::Colour ArrangerClip::getDefaultColour() const
    {
        return juce::Colours::red.withHue (7.0f / 9.0f);
    }

    juce::String ArrangerClip::getSelectableDescription()
    {
        return TRANS ("Arranger Clip") + " - \"" + getName() + "\"";
    }

    void ArrangerClip::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (tree == state && property == IDs::sync)
        {
            SelectionManager::refreshAllPropertyPanels();
            changed();
        }

        Clip::valueTreePropertyChanged (tree, property);
    }
}
