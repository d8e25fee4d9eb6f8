#pragma once

#include <juce_core/juce_core.h>

#include "engine/utilities/Time.h"

#include <optional>

namespace quellmark::engine
{
    class Edit;

    /** A length as a time field edits it: in seconds, in beats, or both, with the
        numerator of the time signature in force where the length starts. */
    struct TimecodeDuration  : public juce::ReferenceCountedObject
    {
        TimecodeDuration() = default;
        TimecodeDuration (const TimecodeDuration&) = default;
        TimecodeDuration& operator= (const TimecodeDuration&) = default;

        /** Both lengths of the range, through the edit's tempo map. */
        static TimecodeDuration fromTimeRange (Edit&, TimeRange);

        static TimecodeDuration fromSecondsOnly (TimeDuration);
        static TimecodeDuration fromBeatsOnly (BeatDuration, int numerator);

        std::optional<TimeDuration> seconds;
        std::optional<BeatDuration> beats;
        int numerator = 0;
    };
}
