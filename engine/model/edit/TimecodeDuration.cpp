#include "engine/model/edit/TimecodeDuration.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"

namespace quellmark::engine
{
    TimecodeDuration TimecodeDuration::fromTimeRange (Edit& edit, TimeRange range)
    {
        auto& sequence = edit.getTempoSequence();
        sequence.flushPendingUpdates();

        TimecodeDuration d;
        d.seconds = range.getLength();
        d.beats = sequence.toBeats (range.getEnd()) - sequence.toBeats (range.getStart());

        if (auto timeSig = sequence.getTimeSigAt (range.getStart()))
            d.numerator = timeSig->numerator;

        return d;
    }

    TimecodeDuration TimecodeDuration::fromSecondsOnly (TimeDuration length)
    {
        TimecodeDuration d;
        d.seconds = length;
        return d;
    }

    TimecodeDuration TimecodeDuration::fromBeatsOnly (BeatDuration length, int numerator)
    {
        TimecodeDuration d;
        d.beats = length;
        d.numerator = numerator;
        return d;
    }
}
