#pragma once

#include "engine/model/edit/EditItemID.h"

namespace quellmark::engine
{
    class Track;

    /** Where a new track goes: into the state of a parent track (invalid: the edit's
        top level), right after a preceding track (invalid: first). */
    struct TrackInsertPoint
    {
        TrackInsertPoint() = default;
        TrackInsertPoint (EditItemID parent, EditItemID preceding) noexcept
            : parentTrackID (parent), precedingTrackID (preceding) {}

        /** Among the siblings of the given track: right before it, or else right after it.
            A track that is not among its siblings gives no preceding track. */
        static TrackInsertPoint fromTrack (Track&, bool insertBefore);

        /** Where an existing track state lies: its parent track and the nearest earlier
            sibling that is a track. */
        static TrackInsertPoint fromState (const juce::ValueTree& trackState);

        EditItemID parentTrackID;
        EditItemID precedingTrackID;
    };
}
