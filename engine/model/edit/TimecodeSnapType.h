#pragma once

#include <juce_core/juce_core.h>

#include "engine/model/edit/TimecodeDisplayFormat.h"
#include "engine/utilities/Time.h"

namespace quellmark::engine
{
    class TempoSequence;
    class TempoSetting;

    /**
        A snap grid: a timecode type and a level on that type's ladder, from the
        finest grid (level 0) to the coarsest. Seconds have 13 levels (1 ms to 30
        minutes), bars and beats 19 (1 tick to 1024 bars), the frame types 15 (a
        hundredth of a frame to an hour).
    */
    struct TimecodeSnapType
    {
        TimecodeType type = TimecodeType::seconds;
        int level = 0;

        /** The number of levels of a type. */
        static int getNumLevels (TimecodeType);
        int getNumLevels() const                        { return getNumLevels (type); }

        /** The same type at a level clamped to the type's levels. */
        TimecodeSnapType atLevel (int newLevel) const;

        /** The grid step in seconds. For bars and beats it follows the tempo point's
            bpm and its matching time signature; triplet fractions are used when
            forced or when that time signature has triplets. */
        double getIntervalSeconds (TempoSetting&, bool forceTriplets) const;

        /** The grid step of the types whose steps don't depend on the tempo. */
        double getFixedIntervalSeconds() const;

        /** Moves a time onto the grid: the adjustment is added before rounding down,
            so 0 rounds down, 0.5 to the nearest point and values just below 1 up. */
        TimePosition roundTime (TimePosition, TempoSequence&, double adjustment, bool triplets) const;

        /** roundTime() downwards, with the triplets of the time signature in force. */
        TimePosition roundTimeDown (TimePosition, TempoSequence&) const;

        /** From this level upwards, the coarsest level whose grid the time lies on
            before the first one it doesn't; one level below this one when the time
            is not on this level's grid. */
        TimecodeSnapType findAlignedLevel (TimePosition, TempoSequence&, bool triplets) const;

        /** The finest level whose step is wider than 12 pixels (for frame types,
            single frames once a frame is wider than 2 pixels); the coarsest level
            when none is. */
        TimecodeSnapType getSnapTypeForSecondsPerPixel (double secondsPerPixel, TempoSetting&, bool triplets) const;

        bool operator== (const TimecodeSnapType& other) const noexcept   { return type == other.type && level == other.level; }
        bool operator!= (const TimecodeSnapType& other) const noexcept   { return ! operator== (other); }

        //==============================================================================
        /** Walks the grid lines after a start time, as the time rulers draw them. */
        class GridIterator
        {
        public:
            GridIterator (TempoSequence&, TimecodeSnapType, TimePosition startTime, bool forceTriplets);

            /** The next grid line after the current time; it becomes the current time. */
            TimePosition next();

            /** The coarsest level the last line returned lies on, so that bar or
                minute lines can be drawn differently. */
            TimecodeSnapType getLevelOfLastLine() const noexcept;

        private:
            TempoSequence& sequence;
            TimecodeType type;
            int level;
            TimePosition time;
            bool forceTriplets = false;
            int lastLineLevel;
        };
    };

    /** The name of a snap level ("1/16 beat", "Bar", "4 bars", "second", "Frame"...). */
    juce::String getTimecodeTypeDescription (TimecodeSnapType, TempoSetting&, bool forceTriplets);

    /** The label of a grid line at a time. */
    juce::String getTimecodeSnapLabel (TimecodeSnapType, TimePosition, TempoSequence&);
}
