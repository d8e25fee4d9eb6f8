#include "engine/model/tracks/ArrangerTrack.h"

namespace quellmark::engine
{
    ArrangerTrack::ArrangerTrack (Edit& e, const juce::ValueTree& v)
        : ClipTrack (e, v, 30.0, 13.0, 60.0)
    {
    }

    ArrangerTrack::~ArrangerTrack()
    {
        notifyListenersOfDeletion();
    }
}
