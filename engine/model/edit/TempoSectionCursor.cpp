#include "engine/model/edit/TempoSectionCursor.h"

namespace quellmark::engine
{
    TempoSectionCursor::TempoSectionCursor (const TempoSections& s)
        : sections (s)
    {
    }

    void TempoSectionCursor::set (TimePosition t)
    {
        time = t;
        sectionIndex = std::max (0, sections.indexOfSectionAt (t));
    }

    void TempoSectionCursor::addTime (TimeDuration d)
    {
        set (time + d);
    }

    void TempoSectionCursor::addBeats (double numBeats)
    {
        const auto beat = sections.toBeats (time);
        set (sections.toTime (beat + BeatDuration::fromUnits (numBeats)));
    }

    void TempoSectionCursor::addBars (int numBars)
    {
        auto position = getBarsBeats();
        position.bars += numBars;
        set (sections.barsAndBeatsToTime (position));
    }

    BarBeatPosition TempoSectionCursor::getBarsBeats() const
    {
        return sections.toBarsAndBeats (time);
    }
}
