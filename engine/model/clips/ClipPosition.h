#pragma once

#include "engine/utilities/Time.h"

namespace quellmark::engine
{
    /** Where a clip lies on the timeline and where in its content it starts playing.

        The content's own time zero lies at start - offset on the timeline.
    */
    struct ClipPosition
    {
        TimeRange time;
        TimeDuration offset;

        TimePosition getStart() const       { return time.getStart(); }
        TimePosition getEnd() const         { return time.getEnd(); }
        TimeDuration getLength() const      { return time.getLength(); }
        TimeDuration getOffset() const      { return offset; }

        /** The timeline position of the content's time zero. */
        TimePosition getStartOfSource() const   { return time.getStart() - offset; }

        bool operator== (const ClipPosition& other) const   { return time == other.time && offset == other.offset; }
        bool operator!= (const ClipPosition& other) const   { return ! operator== (other); }
    };
}
