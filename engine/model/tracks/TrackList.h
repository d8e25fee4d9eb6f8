#pragma once

#include "engine/model/edit/ValueTreeObjectList.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace quellmark::engine
{
    class Edit;
    class Track;

    //==============================================================================
    /**
        The live tracks of one level of an edit's track tree, kept in step with the
        track children of one state: the edit's own state for the top level, or a
        track's state for its sub-tracks.

        A track state that moves from one list to another keeps its Track object: the
        new list finds it through the edit's map of live tracks.
    */
    class TrackList  : public ValueTreeObjectList<Track>,
                       private juce::AsyncUpdater
    {
    public:
        TrackList (Edit&, const juce::ValueTree& parentState);
        ~TrackList() override;

        //==============================================================================
        /** TRACK, FOLDERTRACK, AUTOMATIONTRACK and the fixed track states. */
        static bool isTrackState (const juce::ValueTree&);

        /** The edit-wide marker, tempo, chord, arranger and master tracks, and the
            automation tracks of the master track. */
        static bool isFixedTrackState (const juce::ValueTree&);

        /** The rank by which the edit's children are sorted: 0 for anything that is not
            a track, then arranger, chord, marker, tempo and master, then 6 for every
            other track. */
        static int getTrackStateOrder (const juce::ValueTree&);

        //==============================================================================
        /** Calls the visitor on each track and, before going on to the next, on all of
            its descendants. Stops as soon as the visitor returns false; returns false
            then, true when every track was visited. */
        bool visitAllRecursive (const std::function<bool (Track&)>&) const;

        /** Calls the visitor on the tracks of this list only, stopping at the first false. */
        bool visitAllTopLevel (const std::function<bool (Track&)>&) const;

        int size() const noexcept                       { return objects.size(); }
        Track* getTrack (int index) const noexcept      { return objects[index]; }
        bool contains (const Track* t) const noexcept   { return objects.contains (const_cast<Track*> (t)); }

        Edit& edit;

    private:
        bool isBuilding = false;

        bool isSuitableType (const juce::ValueTree&) const override;
        Track* createNewObject (const juce::ValueTree&) override;
        void deleteObject (Track*) override;
        void newObjectAdded (Track*) override;
        void objectRemoved (Track*) override;
        void objectOrderChanged() override;

        void handleAsyncUpdate() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackList)
    };
}
