#pragma once

#include <juce_core/juce_core.h>
#include <cmath>

namespace quellmark::engine
{
    namespace detail
    {
        /** A length along one axis (seconds or beats); the tag keeps the axes apart. */
        template <typename Tag>
        struct Duration
        {
            constexpr Duration() = default;

            static constexpr Duration fromUnits (double units)   { Duration d; d.value = units; return d; }
            constexpr double inUnits() const                     { return value; }

            constexpr Duration operator+ (Duration other) const  { return fromUnits (value + other.value); }
            constexpr Duration operator- (Duration other) const  { return fromUnits (value - other.value); }
            constexpr Duration operator-() const                 { return fromUnits (-value); }
            constexpr Duration operator* (double factor) const   { return fromUnits (value * factor); }
            constexpr Duration operator/ (double divisor) const  { return fromUnits (value / divisor); }
            constexpr double operator/ (Duration other) const    { return value / other.value; }
            Duration& operator+= (Duration other)                { value += other.value; return *this; }
            Duration& operator-= (Duration other)                { value -= other.value; return *this; }

            constexpr auto operator<=> (const Duration&) const = default;

            double value = 0.0;
        };

        /** A point along one axis (seconds or beats). */
        template <typename Tag>
        struct Position
        {
            using DurationType = Duration<Tag>;

            constexpr Position() = default;

            static constexpr Position fromUnits (double units)        { Position p; p.value = units; return p; }
            constexpr double inUnits() const                          { return value; }

            /** The distance from the origin, as a length. */
            constexpr DurationType toDuration() const                 { return DurationType::fromUnits (value); }

            constexpr Position operator+ (DurationType d) const       { return fromUnits (value + d.value); }
            constexpr Position operator- (DurationType d) const       { return fromUnits (value - d.value); }
            constexpr DurationType operator- (Position other) const   { return DurationType::fromUnits (value - other.value); }
            Position& operator+= (DurationType d)                     { value += d.value; return *this; }
            Position& operator-= (DurationType d)                     { value -= d.value; return *this; }

            constexpr auto operator<=> (const Position&) const = default;

            double value = 0.0;
        };

        /** A half-open range [start, end) along one axis; start is never after end. */
        template <typename Tag>
        struct Range
        {
            using PositionType = Position<Tag>;
            using DurationType = Duration<Tag>;

            constexpr Range() = default;

            constexpr Range (PositionType s, PositionType e)
                : start (s), end (e < s ? s : e) {}

            constexpr Range (PositionType s, DurationType length)
                : Range (s, s + length) {}

            /** A range from two positions given in either order. */
            static constexpr Range between (PositionType a, PositionType b)   { return a < b ? Range (a, b) : Range (b, a); }

            constexpr PositionType getStart() const      { return start; }
            constexpr PositionType getEnd() const        { return end; }
            constexpr DurationType getLength() const     { return end - start; }
            constexpr PositionType getCentre() const     { return PositionType::fromUnits ((start.value + end.value) * 0.5); }
            constexpr bool isEmpty() const               { return ! (start < end); }

            constexpr bool contains (PositionType p) const           { return start <= p && p < end; }
            constexpr bool containsInclusive (PositionType p) const  { return start <= p && p <= end; }
            constexpr bool contains (Range other) const              { return start <= other.start && other.end <= end; }
            constexpr bool overlaps (Range other) const              { return other.start < end && start < other.end; }

            constexpr Range withStart (PositionType s) const         { return { s, end }; }
            constexpr Range withEnd (PositionType e) const           { return { start, e }; }
            constexpr Range withLength (DurationType l) const        { return { start, start + l }; }
            constexpr Range movedToStartAt (PositionType s) const    { return { s, s + getLength() }; }
            constexpr Range movedToEndAt (PositionType e) const      { return { e - getLength(), e }; }
            constexpr Range operator+ (DurationType d) const         { return { start + d, end + d }; }
            constexpr Range operator- (DurationType d) const         { return { start - d, end - d }; }

            /** Grows the range by the amount at both ends; shrinking past nothing leaves the empty centre. */
            constexpr Range expanded (DurationType amount) const
            {
                auto s = start - amount, e = end + amount;
                return e < s ? Range (getCentre(), getCentre()) : Range (s, e);
            }

            constexpr Range reduced (DurationType amount) const      { return expanded (-amount); }

            constexpr Range getIntersectionWith (Range other) const
            {
                auto s = start < other.start ? other.start : start;
                auto e = end < other.end ? end : other.end;
                return e < s ? Range (s, s) : Range (s, e);
            }

            constexpr Range getUnionWith (Range other) const
            {
                return { start < other.start ? start : other.start, end < other.end ? other.end : end };
            }

            constexpr PositionType clipPosition (PositionType p) const  { return p < start ? start : (end < p ? end : p); }

            constexpr bool operator== (const Range&) const = default;

            PositionType start, end;
        };

        struct SecondsTag {};
        struct BeatsTag {};
    }

    //==============================================================================
    /** A length of time in seconds. */
    using TimeDuration = detail::Duration<detail::SecondsTag>;
    /** A point in time in seconds from the start of an edit. */
    using TimePosition = detail::Position<detail::SecondsTag>;
    /** A range of time in seconds. */
    using TimeRange    = detail::Range<detail::SecondsTag>;

    /** A length in beats. */
    using BeatDuration = detail::Duration<detail::BeatsTag>;
    /** A point in beats from the start of an edit. */
    using BeatPosition = detail::Position<detail::BeatsTag>;
    /** A range in beats. */
    using BeatRange    = detail::Range<detail::BeatsTag>;

    constexpr TimeDuration operator""_td (long double seconds)   { return TimeDuration::fromUnits ((double) seconds); }
    constexpr TimePosition operator""_tp (long double seconds)   { return TimePosition::fromUnits ((double) seconds); }
    constexpr BeatDuration operator""_bd (long double beats)     { return BeatDuration::fromUnits ((double) beats); }
    constexpr BeatPosition operator""_bp (long double beats)     { return BeatPosition::fromUnits ((double) beats); }

    /** The longest an edit may be: 48 hours. */
    inline constexpr TimeDuration maximumEditLength = TimeDuration::fromUnits (172800.0);

    //==============================================================================
    // Named forms used throughout the engine.
    constexpr TimePosition timeFromSeconds (double s)        { return TimePosition::fromUnits (s); }
    constexpr TimeDuration durationFromSeconds (double s)    { return TimeDuration::fromUnits (s); }
    constexpr BeatPosition beatFromDouble (double b)         { return BeatPosition::fromUnits (b); }
    constexpr BeatDuration beatDurationFromDouble (double b) { return BeatDuration::fromUnits (b); }

    constexpr double toSeconds (TimePosition t)              { return t.inUnits(); }
    constexpr double toSeconds (TimeDuration t)              { return t.inUnits(); }
    constexpr double toBeats (BeatPosition b)                { return b.inUnits(); }
    constexpr double toBeats (BeatDuration b)                { return b.inUnits(); }

    inline juce::String toString (TimePosition t)            { return juce::String (t.inUnits()); }
    inline juce::String toString (TimeDuration t)            { return juce::String (t.inUnits()); }
    inline juce::String toString (BeatPosition b)            { return juce::String (b.inUnits()); }
    inline juce::String toString (BeatDuration b)            { return juce::String (b.inUnits()); }
}

// Stored in trees as plain numbers (seconds or beats).
namespace juce
{
    template <typename Tag>
    struct VariantConverter<quellmark::engine::detail::Position<Tag>>
    {
        static quellmark::engine::detail::Position<Tag> fromVar (const var& v)  { return quellmark::engine::detail::Position<Tag>::fromUnits (static_cast<double> (v)); }
        static var toVar (quellmark::engine::detail::Position<Tag> p)           { return p.inUnits(); }
    };

    template <typename Tag>
    struct VariantConverter<quellmark::engine::detail::Duration<Tag>>
    {
        static quellmark::engine::detail::Duration<Tag> fromVar (const var& v)  { return quellmark::engine::detail::Duration<Tag>::fromUnits (static_cast<double> (v)); }
        static var toVar (quellmark::engine::detail::Duration<Tag> d)           { return d.inUnits(); }
    };
}
