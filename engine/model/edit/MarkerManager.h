#pragma once

#include "engine/utilities/Time.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace quellmark::engine
{
    class Edit;
    class MarkerClip;
    class SelectionManager;

    /**
        Finds, numbers and creates the markers of an edit (the marker clips on its
        marker track), and sends a change message when a marker is added, removed or
        edited. One per edit; made and initialised on the thread that builds the
        edit and destroyed with it; otherwise used on the message thread only.
    */
    class MarkerManager  : public juce::ChangeBroadcaster,
                           private juce::ValueTree::Listener
    {
    public:
        explicit MarkerManager (Edit&);
        ~MarkerManager() override;

        /** The marker clips, sorted by start. */
        juce::ReferenceCountedArray<MarkerClip> getMarkers() const;

        MarkerClip* getMarkerByID (int) const;

        /** The earliest marker that starts more than a millisecond after the time. */
        MarkerClip* getNextMarker (TimePosition) const;

        /** The latest marker that starts more than a millisecond before the time. */
        MarkerClip* getPreviousMarker (TimePosition) const;

        /** The smallest number at or above start that no marker carries. */
        int nextUniqueMarkerID (int start = 1) const;

        /** Renumbers the markers that share the marker's number: the others when
            changeOthers is set, otherwise the marker itself. */
        void resolveDuplicateIDs (MarkerClip&, bool changeOthers);

        /** Adds a marker. A zero length makes it one bar long; a negative number
            keeps the first free number. Null when the edit has no marker track. */
        MarkerClip* createMarker (int number, TimePosition, TimeDuration length,
                                  int syncType, SelectionManager*);

        /** The sync type that the "newMarker" setting asks new markers to have. */
        int newMarkerSyncType() const;

        Edit& edit;

    private:
        juce::ValueTree markerTrackState;

        void treeChanged (const juce::ValueTree&);
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeParentChanged (juce::ValueTree&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerManager)
    };
}
