#include "engine/model/tracks/ChordTrack.h"

#include "engine/model/clips/Clip.h"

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

    juce::String ChordTrack::getOverlapWarning() const
    {
        const auto& clips = getClips();

        for (int j = 1; j < clips.size(); ++j)
        {
            const auto later = clips[j]->getPosition().time;
            const auto tolerance = TimeDuration::fromUnits (std::min (later.getLength().inUnits() / 2.0, 0.0001));

            for (int i = 0; i < j; ++i)
            {
                const auto earlier = clips[i]->getPosition().time;

                if (earlier.getEnd() > later.getStart() + tolerance
                     && earlier.getStart() < later.getEnd() - tolerance)
                    return TRANS ("This track contains overlapping chords. Portions of some chord are ignored.");
            }
        }

        return {};
    }
}
