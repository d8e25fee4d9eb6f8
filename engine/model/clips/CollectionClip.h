#pragma once

#include "engine/model/clips/Clip.h"
#include "engine/model/tracks/TrackItem.h"

namespace quellmark::engine
{
    class Track;

    /**
        A selectable item that stands for a group of clips and spans their time range,
        so that the group can be selected, shown and dragged as one.

        It is not a clip and is never stored: its owning track makes it, fills it and
        drops it.
    */
    class CollectionClip  : public TrackItem
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<CollectionClip>;

        explicit CollectionClip (Track&);
        ~CollectionClip() override;

        juce::String getName() const override;
        Track* getTrack() const override                        { return &track; }
        bool isGrouped() const override                         { return false; }
        TrackItem* getGroupClip() const override                { return nullptr; }
        ClipPosition getPosition() const override               { return { range, {} }; }

        juce::String getSelectableDescription() override;

        /** Adds the clip unless it is already there. */
        void addClip (Clip*);

        /** Takes the clip out, unless the collection is being dragged. */
        void removeClip (Clip*);

        bool containsClip (const Clip* c) const                 { return clips.contains (c); }

        /** Spans the clips' positions; keeps the last range when there are no clips. */
        void updateRange();

        /** Each clip at most once. */
        const Clip::Array& getClips() const noexcept            { return clips; }

        /** From the smallest start to the largest end of the clips, as last computed. */
        TimeRange getRange() const noexcept                     { return range; }

        /** For owners that work the range out with rules of their own. */
        void setRange (TimeRange newRange) noexcept             { range = newRange; }

        /** Set while the arrangement drags the collection; the collection then keeps its clips. */
        bool isDragging() const noexcept                        { return dragging; }
        void setDragging (bool isNowDragging) noexcept          { dragging = isNowDragging; }

        /** The clip group the collection stands for on a clip track; null for a folder's. */
        EditItemID getGroupID() const noexcept                  { return groupID; }
        void setGroupID (EditItemID newID) noexcept             { groupID = newID; }

        Track& track;

    private:
        Clip::Array clips;
        TimeRange range;
        bool dragging = false;
        EditItemID groupID;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollectionClip)
    };
}
