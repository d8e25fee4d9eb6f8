#include "engine/playback/graph/PlayHead.h"

#include <cmath>

namespace quellmark::engine
{
    void PlayHead::setReferencePoint (double streamTime, TimePosition timelinePosition) noexcept
    {
        referenceStreamTime.store (streamTime);
        referenceTimelineTime.store (timelinePosition.inUnits());
    }

    void PlayHead::setLoopRange (TimeRange newRange) noexcept
    {
        // A single writer (the message thread) is assumed, as with the other setters.
        loopVersion.fetch_add (1, std::memory_order_acq_rel);
        loopStart.store (newRange.getStart().inUnits(), std::memory_order_release);
        loopEnd.store (newRange.getEnd().inUnits(), std::memory_order_release);
        loopVersion.fetch_add (1, std::memory_order_acq_rel);
    }

    TimeRange PlayHead::getLoopRange() const noexcept
    {
        for (;;)
        {
            const auto before = loopVersion.load (std::memory_order_acquire);
            const auto s = loopStart.load (std::memory_order_acquire);
            const auto e = loopEnd.load (std::memory_order_acquire);

            if ((before & 1u) == 0 && loopVersion.load (std::memory_order_acquire) == before)
                return { TimePosition::fromUnits (s), TimePosition::fromUnits (e) };
        }
    }

    bool PlayHead::wrapsAtLoopEnd (TimeRange loop) const noexcept
    {
        return isLooping() && ! isLoopingSuspended() && loop.getLength().inUnits() > 0.0;
    }

    TimePosition PlayHead::streamTimeToTimeline (double streamTime) const noexcept
    {
        const double t = referenceTimelineTime.load() + (streamTime - referenceStreamTime.load()) * getSpeed();
        const auto loop = getLoopRange();

        if (wrapsAtLoopEnd (loop) && t >= loop.getEnd().inUnits())
        {
            const double start = loop.getStart().inUnits();
            return TimePosition::fromUnits (start + std::fmod (t - start, loop.getLength().inUnits()));
        }

        return TimePosition::fromUnits (t);
    }

    PlayHead::TimeWindow PlayHead::getTimeWindow (TimeRange streamRange) const noexcept
    {
        const auto start = streamTimeToTimeline (streamRange.getStart().inUnits());
        const auto length = streamRange.getLength() * getSpeed();
        const auto loop = getLoopRange();

        TimeWindow window;
        window.range1 = TimeRange (start, length);

        if (! wrapsAtLoopEnd (loop) || start >= loop.getEnd() || start + length <= loop.getEnd())
            return window;

        const auto beforeWrap = loop.getEnd() - start;
        const auto afterWrap = length - beforeWrap;

        if (beforeWrap.inUnits() > splitTolerance && afterWrap.inUnits() > splitTolerance)
        {
            window.range1 = { start, loop.getEnd() };
            window.range2 = TimeRange (loop.getStart(), afterWrap);
            window.isSplit = true;
        }
        else if (afterWrap.inUnits() <= splitTolerance)
        {
            window.range1 = { start, loop.getEnd() };
        }
        else
        {
            window.range1 = TimeRange (loop.getStart(), afterWrap);
        }

        return window;
    }
}
