#include "engine/model/tracks/MarkerTrack.h"

namespace quellmark::engine
{
    MarkerTrack::MarkerTrack (Edit& e, const juce::ValueTree& v)
        : ClipTrack (e, v, 40.0, 13.0, 60.0)
    {
    }

    MarkerTrack::~MarkerTrack()
    {
        notifyListenersOfDeletion();
    }
}
