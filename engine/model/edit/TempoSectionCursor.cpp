#include "engine/model/edit/TempoSectionCursor.h"

#include <cmath>
#include <cstdlib>

namespace quellmark::engine
{
    TempoSectionCursor::TempoSectionCursor (const TempoSections& s)
        : sections (s)
    {
    }

    void TempoSectionCursor::seekToTime (double t)
    {
        const auto num = getNumSections();

        if (num == 0)
        {
            sectionIndex = 0;
            time = t;
            return;
        }

        // The map may have been rebuilt with fewer sections since the last move.
        if (sectionIndex >= num)
        {
            sectionIndex = num - 1;
            time = current().startTime;
        }

        if (t >= time)
        {
            while (sectionIndex + 1 < num && t >= sections[(size_t) sectionIndex + 1].startTime)
                ++sectionIndex;
        }
        else
        {
            while (sectionIndex > 0 && t < current().startTime)
                --sectionIndex;
        }

        time = t;
    }

    TempoSectionCursor::BarsAndBeats TempoSectionCursor::getBarsAndBeats() const
    {
        if (getNumSections() == 0)
            return {};

        const auto& s = sections[(size_t) juce::jmin (sectionIndex, getNumSections() - 1)];
        const auto n = (double) s.numerator;
        const double b = (time - s.firstBarTime) * s.beatRate;

        BarsAndBeats result;
        result.numerator = s.numerator;
        result.bars = toBarCount (std::floor (b / n)) + s.firstBarNumber;
        result.beats = std::fmod (b, n);

        // The remainder takes the sign of b: wrap it into the bar found by floor().
        if (result.beats < 0.0)
            result.beats += n;

        // A remainder a hair below zero can round up to a whole bar.
        if (result.beats >= n)
        {
            result.beats -= n;
            ++result.bars;
        }

        result.beats += 0.0; // no negative zero at a bar line before time 0
        return result;
    }

    double TempoSectionCursor::advanceBeats (double beats)
    {
        const auto num = getNumSections();

        if (num == 0)
            return time;

        seekToTime (time); // brings the index back inside a map that shrank

        auto distance = beats * current().beatDuration;

        if (beats > 0.0)
        {
            while (sectionIndex + 1 < num && sections[(size_t) sectionIndex + 1].startTime <= time + distance)
            {
                const auto& next = sections[(size_t) sectionIndex + 1];
                beats -= (next.startTime - time) * current().beatRate;
                time = next.startTime;
                ++sectionIndex;
                distance = beats * current().beatDuration;
            }
        }
        else
        {
            while (sectionIndex > 0 && current().startTime > time + distance)
            {
                const auto start = current().startTime;
                beats += (time - start) * current().beatRate;
                time = start;
                --sectionIndex;
                distance = beats * current().beatDuration;
            }
        }

        time += distance;
        return time;
    }

    double TempoSectionCursor::addBars (int bars)
    {
        if (getNumSections() == 0)
            return time;

        for (int i = std::abs (bars); --i >= 0;)
        {
            seekToTime (time);
            const auto beatsInBar = (double) current().numerator;
            advanceBeats (bars > 0 ? beatsInBar : -beatsInBar);
        }

        return time;
    }
}
