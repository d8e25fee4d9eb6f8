#pragma once

#include <juce_core/juce_core.h>

#include "engine/utilities/Time.h"

#include <cmath>
#include <vector>

namespace quellmark::engine
{
    /** A tempo point as the tempo map is built from it. */
    struct TempoPointData
    {
        double startBeat = 0.0;
        double bpm = 120.0;
        float curve = 0.0f;
    };

    /** A time-signature point as the tempo map is built from it. */
    struct TimeSigPointData
    {
        double startBeat = 0.0;
        int numerator = 4;
        int denominator = 4;
        bool triplets = false;
    };

    /** A key change as the tempo map is built from it. */
    struct KeyPoint
    {
        double startBeat = 0.0;
        int pitch = 60;
        int scale = 0;
    };

    /** A position in bars: whole bars from 0, beats into the bar, and the
        numerator in force (filled by conversions that return one). */
    struct BarBeatPosition
    {
        int bars = 0;
        double beats = 0.0;
        int numerator = 0;
    };

    /** One stretch of constant tempo of the tempo map. */
    struct TempoSection
    {
        struct Key
        {
            int pitch = 60;
            int scale = 0;
        };

        double bpm = 120.0;
        double startTime = 0.0;
        double startBeat = 0.0;
        double beatDuration = 0.5;
        double beatRate = 2.0;
        double quarterNotesAtStart = 0.0;
        double firstBarTime = 0.0;
        double beatsToFirstBar = 0.0;
        int firstBarNumber = 0;
        int numerator = 4;
        int numeratorBeforeFirstBar = 4;
        int denominator = 4;
        bool triplets = false;
        Key key;
    };

    /** A whole number of bars as an int. Counts beyond any reachable position (from
        far-out or damaged values) are limited and a value that is not a number gives 0,
        so the conversion never overflows. */
    inline int toBarCount (double wholeBars) noexcept
    {
        return std::isfinite (wholeBars) ? (int) juce::jlimit (-1.0e9, 1.0e9, wholeBars) : 0;
    }

    /**
        The tempo map: stretches of constant tempo in time order, built from tempo,
        time-signature and key points. Ramps between tempo points are cut into up to
        100 steps per segment. The conversions allocate nothing, so the audio thread
        may use them on a map it reads under the audio-callback lock.
    */
    struct TempoSections
    {
        std::vector<TempoSection> sections;

        /** A digest of the points the map was built from. */
        juce::uint64 hash = 0;

        /** Builds the map. The point lists are in start order; the first point of
            each list is in force from the start. With beatLengthFollowsDenominator a
            beat lasts one note of the denominator, else a quarter note. */
        static TempoSections build (const std::vector<TempoPointData>&,
                                    const std::vector<TimeSigPointData>&,
                                    const std::vector<KeyPoint>&,
                                    bool beatLengthFollowsDenominator);

        /** build() without key points, beat length following the denominator. */
        static TempoSections buildFromPoints (const std::vector<TempoPointData>&,
                                              const std::vector<TimeSigPointData>&);

        /** The tempo of a ramp between two points at a beat between them. */
        static double getCurveValue (double beat, const TempoPointData& current, const TempoPointData& next);

        //==============================================================================
        TimePosition toTime (BeatPosition) const;
        BeatPosition toBeats (TimePosition) const;
        BarBeatPosition toBarsAndBeats (TimePosition) const;
        TimePosition barsAndBeatsToTime (BarBeatPosition) const;

        /** The index of the last section starting at or before the time, else 0;
            -1 for an empty map. */
        int indexOfSectionAt (TimePosition) const;

        /** The tempo in force at a time (the current step of a ramp); 120 for an empty map. */
        double getBpmAt (TimePosition) const;

        size_t size() const noexcept                                { return sections.size(); }
        bool empty() const noexcept                                 { return sections.empty(); }
        const TempoSection& operator[] (size_t i) const noexcept    { return sections[i]; }
    };
}
