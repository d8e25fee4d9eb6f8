#include "engine/model/clips/EditClip.h"

namespace quellmark::engine
{
    EditClip::EditClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner, ProjectItemID sourceID)
        : AudioClipBase (v, id, Type::edit, owner), sourceEditID (sourceID)
    {
    }

    EditClip::~EditClip()
    {
        notifyListenersOfDeletion();
    }

    juce::String EditClip::getSelectableDescription()
    {
        return TRANS ("Edit Clip") + " - \"" + getName() + "\"";
    }
}
