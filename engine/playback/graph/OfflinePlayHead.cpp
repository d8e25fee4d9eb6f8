#include "engine/playback/graph/OfflinePlayHead.h"

#include <cmath>

namespace quellmark::engine
{
    OfflinePlayHead::OfflinePlayHead()
    {
        setSpeed (0.0);
        setReferencePoint (0.0, {});
    }

    void OfflinePlayHead::setCurrentStreamTime (double streamTime)
    {
        const juce::ScopedLock sl (lock);
        currentStreamTime = streamTime;
    }

    double OfflinePlayHead::getCurrentStreamTime() const
    {
        const juce::ScopedLock sl (lock);
        return currentStreamTime;
    }

    double OfflinePlayHead::mapUnlocked (double streamTime) const noexcept
    {
        return (streamTime - referenceStreamTime) * getSpeed() + referenceTime;
    }

    TimePosition OfflinePlayHead::streamTimeToSourceTime (double streamTime) const
    {
        const juce::ScopedLock sl (lock);
        return TimePosition::fromUnits (mapUnlocked (streamTime));
    }

    TimePosition OfflinePlayHead::getPositionUnlocked() const noexcept
    {
        if (isScrubbing())
            return TimePosition::fromUnits (referenceTime + std::fmod (currentStreamTime - referenceStreamTime,
                                                                       scrubLoopSeconds));

        const double t = mapUnlocked (currentStreamTime);
        const auto loop = getLoopRange();
        const double loopLength = loop.getLength().inUnits();

        if (! isLooping() || isLoopingSuspended() || loopLength <= 0.0)
            return TimePosition::fromUnits (t);

        auto offset = std::fmod (t - loop.getStart().inUnits(), loopLength);

        if (offset < 0.0)
            offset += loopLength;

        return loop.getStart() + TimeDuration::fromUnits (offset);
    }

    TimePosition OfflinePlayHead::getPosition() const
    {
        const juce::ScopedLock sl (lock);
        return getPositionUnlocked();
    }

    void OfflinePlayHead::setPosition (TimePosition newPosition)
    {
        const juce::ScopedLock sl (lock);

        if (newPosition != getPositionUnlocked())
            lastMoveTime.store (juce::Time::getMillisecondCounter());

        if (isLooping())
        {
            const auto loop = getLoopRange();

            if (isLoopingSuspended())
                newPosition = juce::jmin (newPosition, loop.getEnd());
            else
                newPosition = loop.clipPosition (newPosition);
        }

        referenceStreamTime = currentStreamTime;
        referenceTime = newPosition.inUnits();
        setReferencePoint (referenceStreamTime, newPosition);
    }

    void OfflinePlayHead::play (TimeRange rangeToPlay, bool looped)
    {
        const juce::ScopedLock sl (lock);
        setLoopRange (rangeToPlay);
        setLooping (looped);
        setSpeed (1.0);
        setPosition (rangeToPlay.getStart());
    }

    void OfflinePlayHead::stop()
    {
        const juce::ScopedLock sl (lock);
        const auto position = getPositionUnlocked();
        setSpeed (0.0);
        referenceStreamTime = currentStreamTime;
        referenceTime = position.inUnits();
        setReferencePoint (referenceStreamTime, position);
    }
}
