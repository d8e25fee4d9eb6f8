#pragma once

#include "engine/model/tracks/Track.h"

namespace quellmark::engine
{
    /** The global lane of the edit's time signatures and pitches. */
    class TempoTrack  : public Track
    {
    public:
        TempoTrack (Edit&, const juce::ValueTree&);
        ~TempoTrack() override;

        juce::String getName() const override                   { return TRANS ("Tempo"); }
        juce::String getSelectableDescription() override        { return TRANS ("Global Track"); }
        bool isTempoTrack() const override                      { return true; }
        bool canContainPlugin (Plugin*) const override          { return false; }

        /** The time-signature and pitch points in start order; at one time a time
            signature comes before a pitch. */
        juce::Array<TrackItem*> getTrackItems() const;

        int getNumTrackItems() override;
        TrackItem* getTrackItem (int) override;
        int indexOfTrackItem (TrackItem*) override;
        int getIndexOfNextTrackItemAt (TimePosition) override;
        TrackItem* getNextTrackItemAt (TimePosition) override;

        /** Moves every pitch, time-signature and tempo point from the time on (never
            the first of each) later by the inserted time, in beats at the tempo there. */
        void insertSpaceIntoTrack (TimePosition, TimeDuration) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoTrack)
    };
}
