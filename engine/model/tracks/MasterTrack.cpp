#include "engine/model/tracks/MasterTrack.h"

#include "engine/model/edit/Edit.h"

namespace quellmark::engine
{
    MasterTrack::MasterTrack (Edit& e, const juce::ValueTree& v)
        : Track (e, v, 40.0, 13.0, 500.0)
    {
    }

    MasterTrack::~MasterTrack()
    {
        notifyListenersOfDeletion();
    }

    void MasterTrack::initialise()
    {
        Track::initialise();

        // The track shows and edits the edit's own master plugins.
        pluginList.initialise (edit.getMasterPluginList().state);
    }

    bool MasterTrack::canContainPlugin (Plugin* p) const
    {
        return p != nullptr && p->canBeAddedToMasterTrack();
    }
}
