#pragma once

#include "engine/playback/graph/PlayHead.h"

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The play head that an offline render (proxies, comps, clip effects) drives: the
        renderer moves the stream time on block by block, positions and starts the play
        head, and each block asks it for the block's time range (getTimeWindow).

        Two mode flags change how the position is read: while scrubbing, the position
        repeats a short stretch after the reference time; while looping is suspended
        (rolling towards the loop from before it), the position doesn't wrap and may
        lie before the loop start.

        The compound operations run under a critical section; the renderer and the
        message thread may both use it.
    */
    class OfflinePlayHead  : public PlayHead
    {
    public:
        OfflinePlayHead();

        /** The length of the stretch that repeats while scrubbing. */
        static constexpr double scrubLoopSeconds = 0.08;

        //==============================================================================
        /** The renderer's stream time: where the next block starts. */
        void setCurrentStreamTime (double streamTime);
        double getCurrentStreamTime() const;

        /** Moves the play head; while looping, the time is kept inside the loop range (or
            only at or below its end while looping is suspended). A real move stamps the
            time it happened. */
        void setPosition (TimePosition);

        /** Where the play head is at the current stream time. */
        TimePosition getPosition() const;

        /** Starts playing at speed 1 from the start of the range, which becomes the loop
            range; it only wraps when looped is set. */
        void play (TimeRange rangeToPlay, bool looped);

        /** Sets the speed to 0, keeping the position. */
        void stop();

        bool isPlaying() const                          { return getSpeed() != 0.0; }

        void setScrubbing (bool shouldScrub)            { scrubbing.store (shouldScrub); }
        bool isScrubbing() const noexcept               { return scrubbing.load(); }

        /** The millisecond counter at the last real move of the position. */
        juce::uint32 getLastMoveTime() const noexcept   { return lastMoveTime.load(); }

        /** (stream time - reference stream time) * speed + reference time, unwrapped. */
        TimePosition streamTimeToSourceTime (double streamTime) const;

    private:
        juce::CriticalSection lock;
        double currentStreamTime = 0.0;
        double referenceStreamTime = 0.0, referenceTime = 0.0;
        std::atomic<bool> scrubbing { false };
        std::atomic<juce::uint32> lastMoveTime { 0 };

        double mapUnlocked (double streamTime) const noexcept;
        TimePosition getPositionUnlocked() const noexcept;

        JUCE_DECLARE_NON_COPYABLE (OfflinePlayHead)
    };
}
