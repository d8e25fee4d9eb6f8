#include "engine/model/tracks/FolderTrack.h"

namespace quellmark::engine
{
    FolderTrack::FolderTrack (Edit& e, const juce::ValueTree& v)
        : Track (e, v, 50.0, 13.0, 2000.0)
    {
    }

    FolderTrack::~FolderTrack()
    {
        notifyListenersOfDeletion();
    }

    bool FolderTrack::canContainPlugin (Plugin* p) const
    {
        return p != nullptr && p->getPluginType() != "freezePoint";
    }

    juce::String FolderTrack::getSelectableDescription()
    {
        return TRANS ("Folder") + " - \"" + getName() + "\"";
    }

    void FolderTrack::setDirtyClips()
    {
        dirtyClips = true;

        if (auto* parent = dynamic_cast<FolderTrack*> (getParentTrack()))
            parent->setDirtyClips();
    }
}
