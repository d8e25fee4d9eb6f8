#pragma once

#include <juce_core/juce_core.h>

#include "engine/model/edit/TimecodeDuration.h"
#include "engine/utilities/Time.h"

#include <array>

namespace quellmark::engine
{
    class TempoSequence;

    /** The ways a time can be shown. The values are stored in edits and views. */
    enum class TimecodeType : int
    {
        seconds   = 0,  ///< hours, minutes, seconds and milliseconds
        barsBeats = 1,  ///< bars, beats and ticks (960 per beat)
        fps24     = 2,
        fps25     = 3,
        fps30     = 4
    };

    /** The stored word of a type ("seconds", "beats", "fps24", "fps25", "fps30");
        a value outside the five is stored as "seconds". */
    juce::String getTimecodeTypeWord (TimecodeType);

    /** The type of a stored word; anything else reads as seconds. */
    TimecodeType getTimecodeTypeFromWord (const juce::String&);

    /** Subdivisions of a second shown in text: 1000 for seconds, the frame rate for
        the frame types, 0 for bars and beats. */
    int getTimecodeSubdivisionsPerSecond (TimecodeType);

    //==============================================================================
    /** The display format of an edit or a view. */
    struct TimecodeDisplayFormat
    {
        TimecodeType type = TimecodeType::seconds;

        bool isBarsBeats() const noexcept       { return type == TimecodeType::barsBeats; }
        bool isSeconds() const noexcept         { return type == TimecodeType::seconds; }
        bool isFrames() const noexcept          { return type == TimecodeType::fps24 || type == TimecodeType::fps25 || type == TimecodeType::fps30; }

        bool operator== (const TimecodeDisplayFormat& other) const noexcept   { return type == other.type; }
        bool operator!= (const TimecodeDisplayFormat& other) const noexcept   { return type != other.type; }
    };

    //==============================================================================
    /** The text of a time: "bar|beat|ticks" for bars and beats, else as
        formatTimecodeSeconds with the format's subdivisions. With
        countNegativeBackwards a negative bars-and-beats time is shown as the
        distance before the start. */
    juce::String formatTimecodeText (TimecodeDisplayFormat, TempoSequence&, TimePosition,
                                     bool countNegativeBackwards);

    /** "m:ss" below an hour, "hh:mm:ss" from an hour on, "-" in front of negative
        times; with subdivisions above 0 a further ":" and the zero-padded subdivision. */
    juce::String formatTimecodeSeconds (double seconds, int subdivisionsPerSecond);

    /** Numbers above 9 as they are, others with a "0" in front. */
    juce::String twoDigitNumber (int);

    /** The parts of an editable time field, finest first: ticks, beats, bars for bars
        and beats; subdivision, seconds, minutes, hours otherwise. Positions count bars
        and beats from 1, lengths (asLength) from 0. */
    std::array<juce::String, 4> getTimecodePartStrings (TimecodeDisplayFormat, const TimecodeDuration&,
                                                        TempoSequence&, bool asLength);

    /** A copy of the duration with one part (numbered as above) set to a new value. */
    TimecodeDuration setTimecodePart (TimecodeDisplayFormat, const TimecodeDuration&, TempoSequence&,
                                      int partIndex, int newValue, bool asLength);

    /** The number of characters of a part of an editable time field. */
    int getTimecodePartWidth (TimecodeDisplayFormat, int partIndex, bool longHours);
}

namespace juce
{
    /** Stored as the type's word. */
    template <>
    struct VariantConverter<quellmark::engine::TimecodeDisplayFormat>
    {
        static quellmark::engine::TimecodeDisplayFormat fromVar (const var& v)
        {
            return { quellmark::engine::getTimecodeTypeFromWord (v.toString()) };
        }

        static var toVar (const quellmark::engine::TimecodeDisplayFormat& f)
        {
            return quellmark::engine::getTimecodeTypeWord (f.type);
        }
    };
}
