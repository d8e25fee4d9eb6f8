#pragma once

#include "engine/model/edit/TempoSections.h"

namespace quellmark::engine
{
    /**
        A position on a tempo map that can be moved by time, beats and bars, across
        sections and before time 0. It reads the map it was made on, which must
        outlive it.
    */
    class TempoSectionCursor
    {
    public:
        explicit TempoSectionCursor (const TempoSections&);

        void set (TimePosition);
        TimePosition getTime() const noexcept               { return time; }

        /** The index of the section in force at the cursor's time. */
        int getSectionIndex() const noexcept                { return sectionIndex; }

        void addTime (TimeDuration);
        void addBeats (double numBeats);
        void addBars (int numBars);

        /** Bars from 0 and beats into the bar, wrapped also for negative times. */
        BarBeatPosition getBarsBeats() const;

    private:
        const TempoSections& sections;
        TimePosition time;
        int sectionIndex = 0;
    };
}
