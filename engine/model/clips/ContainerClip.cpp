#include "engine/model/clips/ContainerClip.h"

#include "engine/model/edit/Edit.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    ContainerClip::ContainerClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : AudioClipBase (v, id, Type::container, owner)
    {
    }

    ContainerClip::~ContainerClip()
    {
        notifyListenersOfDeletion();
    }

    void ContainerClip::initialise()
    {
        AudioClipBase::initialise();

        clipListState = state.getOrCreateChildWithName (IDs::CLIPLIST, &edit.getUndoManager());
        initialiseClipOwner (edit, clipListState);
    }

    juce::String ContainerClip::getSelectableDescription()
    {
        return TRANS ("Container Clip") + " - \"" + getName() + "\"";
    }
}
