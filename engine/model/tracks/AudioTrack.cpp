#include "engine/model/tracks/AudioTrack.h"

namespace quellmark::engine
{
    AudioTrack::AudioTrack (Edit& e, const juce::ValueTree& v)
        : ClipTrack (e, v, 50.0, 13.0, 2000.0)
    {
    }

    AudioTrack::~AudioTrack()
    {
        notifyListenersOfDeletion();
    }

    juce::String AudioTrack::getSelectableDescription()
    {
        return TRANS ("Track") + " - \"" + getName() + "\"";
    }
}
