#pragma once

#include "engine/model/edit/TempoSections.h"

namespace quellmark::engine
{
    /**
        A position on a tempo map that can be moved by time, beats and bars, across
        sections and before time 0. It reads the map it was made on, which must
        outlive it.

        It remembers the section it is in, so moving it a little (a block, a beat)
        only looks at that section and its neighbours. Nothing allocates, so the
        audio thread may move it over a map it reads under the audio-callback lock.
    */
    class TempoSectionCursor
    {
    public:
        explicit TempoSectionCursor (const TempoSections&);

        /** Bars from the map's anchor, the beat within the bar (0 <= beats < numerator)
            and the numerator in force. */
        using BarsAndBeats = BarBeatPosition;

        /** Moves the cursor to a time in seconds, stepping from the remembered section. */
        void seekToTime (double time);

        /** Moves by a number of beats (negative moves back), at the tempo of each section
            crossed, and returns the new time in seconds. */
        double advanceBeats (double beats);

        /** Moves by whole bars; each bar is as many beats as the numerator in force where
            that bar's step starts. Returns the new time in seconds. */
        double addBars (int bars);

        /** The bars and beats at the cursor's time, the beat wrapped into the bar also
            for negative times. */
        BarsAndBeats getBarsAndBeats() const;

        TimePosition getTime() const noexcept               { return TimePosition::fromUnits (time); }

        /** The index of the section in force at the cursor's time. */
        int getSectionIndex() const noexcept                { return sectionIndex; }

        void addTime (TimeDuration d)                       { seekToTime (time + d.inUnits()); }

    private:
        const TempoSections& sections;
        double time = 0.0;
        int sectionIndex = 0;

        int getNumSections() const noexcept                 { return (int) sections.size(); }
        const TempoSection& current() const noexcept        { return sections[(size_t) sectionIndex]; }
    };
}
