#pragma once

#include "engine/utilities/Time.h"

#include <atomic>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The play head of the block-based node chain (clip effects rendered offline and
        played back): maps the stream time of a block to the timeline, wrapping at the
        loop end while looping.

        Every getter may be called on the audio thread: nothing here blocks or allocates.
    */
    class PlayHead
    {
    public:
        PlayHead() = default;

        /** Where a block of stream time lands on the timeline. When the block wraps at
            the loop end, range1 runs up to the loop end and range2 on from the loop
            start, and isSplit is set. */
        struct TimeWindow
        {
            TimeRange range1, range2;
            bool isSplit = false;
        };

        /** Parts of a wrapped block shorter than this are not split off. */
        static constexpr double splitTolerance = 0.000001;

        //==============================================================================
        /** From now on, the stream time given plays the timeline position given. */
        void setReferencePoint (double streamTime, TimePosition timelinePosition) noexcept;

        /** Timeline seconds per stream second; 0 when stopped. */
        void setSpeed (double newSpeed) noexcept             { speed.store (newSpeed); }
        double getSpeed() const noexcept                     { return speed.load(); }

        void setLoopRange (TimeRange) noexcept;
        TimeRange getLoopRange() const noexcept;

        void setLooping (bool shouldLoop) noexcept           { looping.store (shouldLoop); }
        bool isLooping() const noexcept                      { return looping.load(); }

        /** While set, the play head plays on past the loop end instead of wrapping. */
        void setLoopingSuspended (bool suspended) noexcept   { loopingSuspended.store (suspended); }
        bool isLoopingSuspended() const noexcept             { return loopingSuspended.load(); }

        /** The timeline position the stream time plays. */
        TimePosition streamTimeToTimeline (double streamTime) const noexcept;

        /** The timeline window of a block's stream range. */
        TimeWindow getTimeWindow (TimeRange streamRange) const noexcept;

    private:
        std::atomic<double> speed { 1.0 };
        std::atomic<double> referenceStreamTime { 0.0 }, referenceTimelineTime { 0.0 };
        std::atomic<bool> looping { false }, loopingSuspended { false };

        // The loop ends are written together and read as a pair: a reader retries while a
        // write is under way (odd version) or the version moved during its read.
        std::atomic<unsigned int> loopVersion { 0 };
        std::atomic<double> loopStart { 0.0 }, loopEnd { 0.0 };

        bool wrapsAtLoopEnd (TimeRange loop) const noexcept;

        JUCE_DECLARE_NON_COPYABLE (PlayHead)
    };
}
