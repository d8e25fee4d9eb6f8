#include "engine/model/edit/TimecodeDisplayFormat.h"

#include "engine/model/edit/TempoSequence.h"
#include "engine/utilities/StoredWords.h"

#include <cmath>

namespace quellmark::engine
{
    // Keeps times that lie exactly on a grid point from showing just below it.
    static constexpr double displayOffset = 0.0000005208333333333334;
    static constexpr int ticksPerBeat = 960;

    static const char* const timecodeTypeWords[] = { "seconds", "beats", "fps24", "fps25", "fps30" };

    juce::String getTimecodeTypeWord (TimecodeType type)
    {
        return getStoredWord (timecodeTypeWords, (int) type);
    }

    TimecodeType getTimecodeTypeFromWord (const juce::String& word)
    {
        return (TimecodeType) getValueOfStoredWord (timecodeTypeWords, word);
    }

    int getTimecodeSubdivisionsPerSecond (TimecodeType type)
    {
        switch (type)
        {
            case TimecodeType::seconds:     return 1000;
            case TimecodeType::fps24:       return 24;
            case TimecodeType::fps25:       return 25;
            case TimecodeType::fps30:       return 30;
            case TimecodeType::barsBeats:
            default:                        return 0;
        }
    }

    static int getTicks (double beats)
    {
        return (int) ((beats - std::floor (beats)) * ticksPerBeat);
    }

    static juce::String formatBarsBeatsTicks (int bars, int beats, int ticks)
    {
        return juce::String (bars) + "|" + juce::String (beats) + "|" + juce::String (ticks).paddedLeft ('0', 3);
    }

    //==============================================================================
    juce::String formatTimecodeSeconds (double seconds, int subdivisionsPerSecond)
    {
        juce::String text;

        if (seconds < 0.0)
            text << "-";

        const auto absolute = std::abs (seconds);
        const auto wholeSeconds = (juce::int64) absolute;
        const auto secs = (int) (wholeSeconds % 60);
        const auto minutes = (int) (wholeSeconds / 60);

        if (absolute >= 3600.0)
            text << twoDigitNumber (minutes / 60) << ":" << juce::String (minutes % 60).paddedLeft ('0', 2)
                 << ":" << juce::String (secs).paddedLeft ('0', 2);
        else
            text << juce::String (minutes) << ":" << juce::String (secs).paddedLeft ('0', 2);

        if (subdivisionsPerSecond > 0)
        {
            const auto width = juce::String (subdivisionsPerSecond - 1).length();
            const auto subdivision = (int) ((juce::int64) std::llround (absolute * subdivisionsPerSecond) % subdivisionsPerSecond);
            text << ":" << juce::String (subdivision).paddedLeft ('0', width);
        }

        return text;
    }

    juce::String twoDigitNumber (int n)
    {
        return n > 9 ? juce::String (n) : "0" + juce::String (n);
    }

    juce::String formatTimecodeText (TimecodeDisplayFormat format, TempoSequence& sequence,
                                     TimePosition time, bool countNegativeBackwards)
    {
        if (! format.isBarsBeats())
            return formatTimecodeSeconds (time.inUnits(), getTimecodeSubdivisionsPerSecond (format.type));

        const auto& sections = sequence.getTempoSections();

        if (time.inUnits() < 0.0 && countNegativeBackwards)
        {
            const auto p = sections.toBarsAndBeats (time - TimeDuration::fromUnits (displayOffset));
            const auto firstNumerator = sequence.getNumTimeSigs() > 0 ? sequence.getTimeSig (0)->numerator.get() : 4;
            const auto wholeBeats = std::floor (p.beats);

            return "-" + formatBarsBeatsTicks (-p.bars - 1,
                                               firstNumerator - (int) wholeBeats - 1,
                                               (int) ((1.0 - (p.beats - wholeBeats)) * ticksPerBeat));
        }

        const auto p = sections.toBarsAndBeats (time + TimeDuration::fromUnits (displayOffset));
        const auto text = formatBarsBeatsTicks (p.bars + 1, (int) std::floor (p.beats) + 1, getTicks (p.beats));
        return time.inUnits() < 0.0 ? "-" + text : text;
    }

    //==============================================================================
    std::array<juce::String, 4> getTimecodePartStrings (TimecodeDisplayFormat format, const TimecodeDuration& duration,
                                                        TempoSequence& sequence, bool asLength)
    {
        std::array<juce::String, 4> parts;
        const int positionBase = asLength ? 0 : 1;

        if (format.isBarsBeats())
        {
            int bars = 0;
            double beats = 0.0;

            if (duration.beats.has_value())
            {
                const auto numerator = std::max (1, duration.numerator);
                beats = duration.beats->inUnits() + displayOffset;
                bars = (int) (beats / numerator);
                beats -= numerator * bars;
            }
            else if (duration.seconds.has_value())
            {
                if (duration.seconds->inUnits() < 0.0)
                    parts[2] = "-";

                const auto p = sequence.getTempoSections()
                                 .toBarsAndBeats (TimePosition::fromUnits (std::abs (duration.seconds->inUnits()) + displayOffset));
                bars = p.bars;
                beats = p.beats;
            }

            parts[0] = juce::String (getTicks (beats)).paddedLeft ('0', 3);
            parts[1] << juce::String ((int) std::floor (beats) + positionBase);
            parts[2] << juce::String (bars + positionBase);
            return parts;
        }

        if (! duration.seconds.has_value())
            return parts;

        const auto signedSeconds = duration.seconds->inUnits();
        const auto s = std::abs (signedSeconds) + displayOffset;
        const auto wholeSeconds = (juce::int64) s;

        if (format.isSeconds())
            parts[0] = juce::String ((juce::int64) (s * 1000.0) % 1000).paddedLeft ('0', 3);
        else
        {
            const auto fps = getTimecodeSubdivisionsPerSecond (format.type);
            parts[0] = twoDigitNumber ((int) ((juce::int64) (s * fps) % fps));
        }

        parts[3] = (signedSeconds < 0.0 ? "-" : "") + twoDigitNumber ((int) (wholeSeconds / 3600));
        parts[2] = twoDigitNumber ((int) ((wholeSeconds / 60) % 60));
        parts[1] = twoDigitNumber ((int) (wholeSeconds % 60));
        return parts;
    }

    TimecodeDuration setTimecodePart (TimecodeDisplayFormat format, const TimecodeDuration& duration,
                                      TempoSequence& sequence, int partIndex, int v, bool asLength)
    {
        if (format.isBarsBeats())
        {
            if (duration.beats.has_value())
            {
                const auto m = std::max (1, duration.numerator);
                const auto beats = duration.beats->inUnits();
                const auto wholeBars = (int) (beats / m);
                const auto inBar = beats - m * wholeBars;
                const auto fraction = std::fmod (inBar, 1.0);
                auto newBeats = beats;

                switch (partIndex)
                {
                    case 2:  newBeats = m * v + std::floor (inBar) + fraction; break;
                    case 1:  newBeats = m * wholeBars + v + fraction; break;
                    case 0:  newBeats = m * wholeBars + std::floor (inBar) + v / (double) ticksPerBeat; break;
                    default: break;
                }

                return TimecodeDuration::fromBeatsOnly (BeatDuration::fromUnits (newBeats), duration.numerator);
            }

            if (duration.seconds.has_value())
            {
                const auto oldSeconds = duration.seconds->inUnits();
                const auto& sections = sequence.getTempoSections();
                TempoSectionCursor cursor (sections);
                cursor.seekToTime (std::abs (oldSeconds));

                const auto p = cursor.getBarsAndBeats();
                const auto target = asLength ? v : v - 1;

                switch (partIndex)
                {
                    case 1:  cursor.advanceBeats (target - std::floor (p.beats)); break;
                    case 2:  cursor.addBars (target - p.bars); break;
                    case 0:  cursor.advanceBeats (v / (double) ticksPerBeat - (p.beats - std::floor (p.beats))); break;
                    default: break;
                }

                const auto newSeconds = cursor.getTime().inUnits();
                return TimecodeDuration::fromSecondsOnly (TimeDuration::fromUnits (oldSeconds < 0.0 ? -newSeconds : newSeconds));
            }

            return duration;
        }

        if (! duration.seconds.has_value())
            return duration;

        const auto oldSeconds = duration.seconds->inUnits();
        const auto s = std::abs (oldSeconds);
        const auto wholeSeconds = (juce::int64) s;
        auto hours = (double) (wholeSeconds / 3600);
        auto minutes = (double) ((wholeSeconds / 60) % 60);
        auto secs = (double) (wholeSeconds % 60);
        auto fraction = s - (double) wholeSeconds;
        const auto subdivisions = getTimecodeSubdivisionsPerSecond (format.type);

        switch (partIndex)
        {
            case 0:  fraction = ((v + 1000 * subdivisions) % subdivisions) / (double) subdivisions; break;
            case 1:  secs = (v + 3600) % 60; break;
            case 2:  minutes = (v + 3600) % 60; break;
            case 3:  hours = std::max (v, 0); break;
            default: break;
        }

        const auto newSeconds = hours * 3600.0 + minutes * 60.0 + secs + fraction;
        return TimecodeDuration::fromSecondsOnly (TimeDuration::fromUnits (oldSeconds < 0.0 ? -newSeconds : newSeconds));
    }

    int getTimecodePartWidth (TimecodeDisplayFormat format, int partIndex, bool longHours)
    {
        if (format.isBarsBeats())
            return partIndex == 0 ? 3 : (partIndex == 1 ? 2 : 4);

        if (partIndex == 0)
            return format.isSeconds() ? 3 : 2;

        if (partIndex == 3 && format.isFrames() && longHours)
            return 3;

        return 2;
    }
}
