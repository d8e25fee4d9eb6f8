#pragma once

#include "engine/model/edit/EditItemID.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/Time.h"

#include <functional>

namespace quellmark::engine
{
    class Edit;
    class SelectionManager;

    //==============================================================================
    /**
        Decides on which track and at which time pasted material goes.

        It starts from the stored next place, can follow the current selection, skips
        tracks that cannot take the material and, as a last resort, makes an audio
        track. The views write the members; an application may refine the choice by
        overriding chooseInsertPoint().

        Message thread only.
    */
    class EditInsertPoint
    {
    public:
        explicit EditInsertPoint (Edit&);
        virtual ~EditInsertPoint() = default;

        /** The full choice with the default rule, which takes audio and folder tracks.
            Leaves the track null only when no audio track could be made. */
        virtual void chooseInsertPoint (Track::Ptr& track, TimePosition& time,
                                        bool pastingInToSelectedTracks, SelectionManager*);

        /** The full choice, with a rule saying which tracks may take the material. */
        void chooseInsertPoint (Track::Ptr& track, TimePosition& time,
                                bool pastingInToSelectedTracks, SelectionManager*,
                                const std::function<bool (Track&)>& allowedTrack);

        Edit& edit;

        /** Where the next insertion goes and the track that receives it. */
        TimePosition nextInsertPointTime;
        EditItemID nextInsertPointTrack;

        /** While not zero, an application's refinement leaves the chosen place alone. */
        int lockCount = 0;

        /** The next insertion goes after the selected items. */
        bool nextInsertIsAfterSelected = false;

    private:
        JUCE_DECLARE_NON_COPYABLE (EditInsertPoint)
    };
}
