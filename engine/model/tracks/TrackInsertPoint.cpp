#include "engine/model/tracks/TrackInsertPoint.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/model/tracks/TrackList.h"

namespace quellmark::engine
{
    TrackInsertPoint TrackInsertPoint::fromTrack (Track& track, bool insertBefore)
    {
        TrackInsertPoint point;
        juce::Array<Track*> siblings;

        if (auto* parent = track.getParentTrack())
        {
            point.parentTrackID = parent->itemID;
            siblings = parent->getAllSubTracks (false);
        }
        else
        {
            track.edit.visitAllTracks ([&siblings] (Track& t) { siblings.add (&t); return true; }, false);
        }

        const int index = siblings.indexOf (&track);

        if (index < 0)
            return point;

        if (insertBefore)
        {
            if (index > 0)
                point.precedingTrackID = siblings.getUnchecked (index - 1)->itemID;
        }
        else
        {
            point.precedingTrackID = track.itemID;
        }

        return point;
    }

    TrackInsertPoint TrackInsertPoint::fromState (const juce::ValueTree& trackState)
    {
        TrackInsertPoint point;
        auto parent = trackState.getParent();

        if (TrackList::isTrackState (parent))
            point.parentTrackID = EditItemID::fromID (parent);

        for (int i = parent.indexOf (trackState); --i >= 0;)
        {
            auto sibling = parent.getChild (i);

            if (TrackList::isTrackState (sibling))
            {
                point.precedingTrackID = EditItemID::fromID (sibling);
                break;
            }
        }

        return point;
    }
}
