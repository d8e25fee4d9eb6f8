#include "engine/model/tracks/TempoTrack.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimeSigSetting.h"

#include <algorithm>

namespace quellmark::engine
{
    TempoTrack::TempoTrack (Edit& e, const juce::ValueTree& v)
        : Track (e, v, 40.0, 13.0, 200.0)
    {
    }

    TempoTrack::~TempoTrack()
    {
        notifyListenersOfDeletion();
    }

    juce::Array<TrackItem*> TempoTrack::getTrackItems() const
    {
        struct Entry
        {
            TrackItem* item;
            TimePosition start;
            int kindOrder;  // time signatures first at equal times
        };

        std::vector<Entry> entries;

        for (auto* t : edit.getTempoSequence().getTimeSigs())
            entries.push_back ({ t, t->getPosition().getStart(), 0 });

        for (auto* p : edit.getPitchSequence().getPitches())
            entries.push_back ({ p, p->getPosition().getStart(), 1 });

        std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
        {
            if (a.start != b.start)
                return a.start < b.start;

            return a.kindOrder < b.kindOrder;
        });

        juce::Array<TrackItem*> items;

        for (auto& e : entries)
            items.add (e.item);

        return items;
    }

    int TempoTrack::getNumTrackItems()
    {
        return edit.getTempoSequence().getNumTimeSigs() + edit.getPitchSequence().getNumPitches();
    }

    TrackItem* TempoTrack::getTrackItem (int index)
    {
        return getTrackItems()[index];
    }

    int TempoTrack::indexOfTrackItem (TrackItem* item)
    {
        return getTrackItems().indexOf (item);
    }

    int TempoTrack::getIndexOfNextTrackItemAt (TimePosition t)
    {
        return findIndexOfNextItemAt (getTrackItems(), t);
    }

    TrackItem* TempoTrack::getNextTrackItemAt (TimePosition t)
    {
        return getTrackItem (getIndexOfNextTrackItemAt (t));
    }

    void TempoTrack::insertSpaceIntoTrack (TimePosition time, TimeDuration amount)
    {
        Track::insertSpaceIntoTrack (time, amount);

        auto& tempo = edit.getTempoSequence();
        auto& pitches = edit.getPitchSequence();

        // Just before the time, so that points lying exactly at it move too.
        const auto t = time - TimeDuration::fromUnits (0.00001);
        const double beats = tempo.getBpmAt (t) / 60.0 * amount.inUnits();

        // Each walk runs from the last point down, so a point moves only after its later
        // neighbour has made room; the first point of each kind never moves.
        {
            const auto points = pitches.getPitches();
            int first = points.size();

            for (int i = 0; i < points.size(); ++i)
            {
                if (points[i]->getPosition().getStart() >= t)
                {
                    first = i;
                    break;
                }
            }

            for (int i = points.size(); --i >= first;)
                pitches.movePitchStart (*points[i], BeatDuration::fromUnits (beats), false);
        }

        {
            const auto timeSigs = tempo.getTimeSigs();
            int last = 0;

            for (int i = 0; i < timeSigs.size(); ++i)
                if (timeSigs[i]->getPosition().getStart() <= t)
                    last = i;

            for (int i = timeSigs.size(); --i > last;)
                tempo.shiftTimeSigPoint (i, beats, false);
        }

        {
            const int first = tempo.firstTempoIndexFrom (t);

            for (int i = tempo.getNumTempos(); --i >= first;)
                tempo.shiftTempoPoint (i, beats, false);
        }
    }
}
