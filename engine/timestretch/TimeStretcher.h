#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    /** Changes the speed and pitch of audio. */
    class TimeStretcher
    {
    public:
        /** The settings of the Elastique Pro mode, stored in clips and the pitch-shift
            plugin as "1/stereoMS/sync/formants/peakPitchOrder". */
        struct ElastiqueProOptions
        {
            ElastiqueProOptions() = default;

            /** Reads the stored text; anything that isn't five "/"-separated parts
                starting with "1" gives the defaults. */
            explicit ElastiqueProOptions (const juce::String& storedText);

            juce::String toString() const;

            bool operator== (const ElastiqueProOptions&) const = default;

            bool stereoModeMidSide = false;
            bool syncTimeStretchAndPitchShift = false;
            bool preserveFormants = false;
            int peakPitchOrder = 64;
        };
    };
}
