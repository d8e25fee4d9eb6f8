#include "engine/model/tracks/TempoTrack.h"

namespace quellmark::engine
{
    TempoTrack::TempoTrack (Edit& e, const juce::ValueTree& v)
        : Track (e, v, 40.0, 13.0, 200.0)
    {
    }

    TempoTrack::~TempoTrack()
    {
        notifyListenersOfDeletion();
    }
}
