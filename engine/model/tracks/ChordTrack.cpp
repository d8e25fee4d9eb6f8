#include "engine/model/tracks/ChordTrack.h"

namespace quellmark::engine
{
    ChordTrack::ChordTrack (Edit& e, const juce::ValueTree& v)
        : ClipTrack (e, v, 20.0, 13.0, 60.0)
    {
    }

    ChordTrack::~ChordTrack()
    {
        notifyListenersOfDeletion();
    }
}
