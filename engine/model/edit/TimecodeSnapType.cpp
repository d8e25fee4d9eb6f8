#include "engine/model/edit/TimecodeSnapType.h"

#include "engine/model/edit/TempoSequence.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        struct LadderEntry
        {
            double length;
            const char* name;
        };

        // Shared by seconds and the frame types.
        const LadderEntry timeLadder[] =
        {
            { 0.001, "1 millisec" },   { 0.01, "10 millisecs" },  { 0.1, "100 millisecs" },
            { 0.5, "1/2 second" },     { 1.0, "second" },         { 2.0, "2 seconds" },
            { 5.0, "5 seconds" },      { 10.0, "10 seconds" },    { 30.0, "30 seconds" },
            { 60.0, "minute" },        { 300.0, "5 minutes" },    { 900.0, "15 minutes" },
            { 1800.0, "30 minutes" },  { 3600.0, "hour" }
        };

        constexpr int lastTimeLadderEntry = 13;

        // Fractions of a beat for bars-and-beats levels 0 to 8.
        const LadderEntry straightBeatLadder[] =
        {
            { 1.0 / 960.0, "1 tick" }, { 2.0 / 960.0, "2 ticks" }, { 5.0 / 960.0, "5 ticks" },
            { 1.0 / 64.0, "1/64 beat" }, { 1.0 / 32.0, "1/32 beat" }, { 1.0 / 16.0, "1/16 beat" },
            { 1.0 / 8.0, "1/8 beat" }, { 1.0 / 4.0, "1/4 beat" }, { 1.0 / 2.0, "1/2 beat" }
        };

        const LadderEntry tripletBeatLadder[] =
        {
            { 1.0 / 960.0, "1 tick" }, { 2.0 / 960.0, "2 ticks" }, { 5.0 / 960.0, "5 ticks" },
            { 1.0 / 48.0, "1/48 beat" }, { 1.0 / 24.0, "1/24 beat" }, { 1.0 / 12.0, "1/12 beat" },
            { 1.0 / 9.0, "1/9 beat" }, { 1.0 / 6.0, "1/6 beat" }, { 1.0 / 3.0, "1/3 beat" }
        };

        constexpr int lastBeatFractionLevel = 8;
        constexpr int beatLevel = 9;
        constexpr int firstBarLevel = 10;

        // Bars per level from level 10 on.
        const int barsPerLevel[] = { 1, 2, 4, 8, 16, 64, 128, 256, 1024, 4096 };

        int getBarsForLevel (int level)
        {
            return barsPerLevel[juce::jlimit (firstBarLevel, 19, level) - firstBarLevel];
        }

        const LadderEntry& getBeatFraction (int level, bool triplets)
        {
            const auto index = juce::jlimit (0, lastBeatFractionLevel, level);
            return triplets ? tripletBeatLadder[index] : straightBeatLadder[index];
        }

        int getFramesPerSecond (TimecodeType type)
        {
            return getTimecodeSubdivisionsPerSecond (type);
        }

        bool isFrameType (TimecodeType type)
        {
            return type == TimecodeType::fps24 || type == TimecodeType::fps25 || type == TimecodeType::fps30;
        }

        /** The ladder entry of a seconds or frame level 2 and above. */
        const LadderEntry& getTimeLadderEntry (TimecodeSnapType snap)
        {
            const auto entry = isFrameType (snap.type) ? snap.level + 2 : snap.level;
            return timeLadder[juce::jlimit (0, lastTimeLadderEntry, entry)];
        }

        struct MatchingSignature
        {
            int numerator = 4, denominator = 4;
            bool triplets = false;
        };

        MatchingSignature getMatchingSignature (TempoSetting& tempo)
        {
            MatchingSignature sig;

            if (auto timeSig = tempo.getMatchingTimeSig())
            {
                sig.numerator = std::max (1, timeSig->numerator.get());
                sig.denominator = std::max (1, timeSig->denominator.get());
                sig.triplets = timeSig->triplets.get();
            }

            return sig;
        }
    }

    //==============================================================================
    int TimecodeSnapType::getNumLevels (TimecodeType type)
    {
        if (type == TimecodeType::barsBeats)   return 19;
        if (isFrameType (type))                return 15;
        return 13;
    }

    TimecodeSnapType TimecodeSnapType::atLevel (int newLevel) const
    {
        return { type, juce::jlimit (0, getNumLevels() - 1, newLevel) };
    }

    double TimecodeSnapType::getFixedIntervalSeconds() const
    {
        jassert (type != TimecodeType::barsBeats);

        if (isFrameType (type))
        {
            const auto fps = getFramesPerSecond (type);

            if (level == 0)  return 0.01 / fps;
            if (level == 1)  return 1.0 / fps;
        }

        return getTimeLadderEntry (*this).length;
    }

    double TimecodeSnapType::getIntervalSeconds (TempoSetting& tempo, bool forceTriplets) const
    {
        if (type != TimecodeType::barsBeats)
            return getFixedIntervalSeconds();

        const auto sig = getMatchingSignature (tempo);
        const auto beatLength = 240.0 / (sig.denominator * tempo.bpm.get());

        if (level <= lastBeatFractionLevel)
            return beatLength * getBeatFraction (level, forceTriplets || sig.triplets).length;

        if (level == beatLevel)
            return beatLength;

        return getBarsForLevel (level) * sig.numerator * beatLength;
    }

    TimePosition TimecodeSnapType::roundTime (TimePosition t, TempoSequence& sequence, double adjustment, bool triplets) const
    {
        if (type != TimecodeType::barsBeats)
        {
            const auto e = getFixedIntervalSeconds();
            return TimePosition::fromUnits (std::floor (t.inUnits() / e + adjustment) * e);
        }

        sequence.flushPendingUpdates();
        const auto& sections = sequence.getTempoSections();
        const auto p = sections.toBarsAndBeats (t);
        BarBeatPosition rounded { p.bars, 0.0, p.numerator };

        if (level <= lastBeatFractionLevel)
        {
            const auto f = getBeatFraction (level, triplets).length;
            rounded.beats = std::floor (p.beats / f + adjustment) * f;
        }
        else if (level == beatLevel)
        {
            rounded.beats = std::floor (p.beats + adjustment);
        }
        else
        {
            const auto n = getBarsForLevel (level);
            int m = 4;

            if (auto tempo = sequence.getTempoAt (t))
                m = getMatchingSignature (*tempo).numerator;

            rounded.bars = n * (int) std::floor ((p.beats / m + p.bars) / n + adjustment);
            rounded.beats = 0.0;
        }

        return sections.barsAndBeatsToTime (rounded);
    }

    TimePosition TimecodeSnapType::roundTimeDown (TimePosition t, TempoSequence& sequence) const
    {
        return roundTime (t, sequence, 0.0, sequence.hasTripletsAt (t));
    }

    TimecodeSnapType TimecodeSnapType::findAlignedLevel (TimePosition t, TempoSequence& sequence, bool triplets) const
    {
        auto isOnGrid = [&] (int l)
        {
            const auto nearest = atLevel (l).roundTime (t, sequence, 0.4999999999, triplets);
            return std::abs (nearest.inUnits() - t.inUnits()) <= 0.000001;
        };

        for (int l = level; l < getNumLevels(); ++l)
            if (! isOnGrid (l))
                return atLevel (l - 1);

        return atLevel (getNumLevels() - 1);
    }

    TimecodeSnapType TimecodeSnapType::getSnapTypeForSecondsPerPixel (double secondsPerPixel, TempoSetting& tempo, bool triplets) const
    {
        if (isFrameType (type) && (1.0 / getFramesPerSecond (type)) / secondsPerPixel > 2.0)
            return atLevel (1);

        for (int l = 0; l < getNumLevels(); ++l)
            if (atLevel (l).getIntervalSeconds (tempo, triplets) / secondsPerPixel > 12.0)
                return atLevel (l);

        return atLevel (getNumLevels() - 1);
    }

    //==============================================================================
    TimecodeSnapType::GridIterator::GridIterator (TempoSequence& s, TimecodeSnapType snap, TimePosition start, bool force)
        : sequence (s), type (snap.type), level (snap.level), time (start), forceTriplets (force), lastLineLevel (snap.level)
    {
    }

    TimecodeSnapType TimecodeSnapType::GridIterator::getLevelOfLastLine() const noexcept
    {
        return { type, lastLineLevel };
    }

    TimePosition TimecodeSnapType::GridIterator::next()
    {
        const TimecodeSnapType snapType { type, level };
        const bool triplets = forceTriplets || sequence.hasTripletsAt (time);
        auto g = snapType.roundTime (time + TimeDuration::fromUnits (0.00001), sequence, 0.9999999999, triplets);

        if (g.inUnits() <= 0.0)
            g = TimePosition();

        if (time >= g)
            if (auto firstTempo = sequence.getTempo (0))
                g = time + TimeDuration::fromUnits (snapType.getIntervalSeconds (*firstTempo, triplets));

        time = g;
        lastLineLevel = snapType.findAlignedLevel (g, sequence, triplets).level;
        return g;
    }

    //==============================================================================
    juce::String getTimecodeTypeDescription (TimecodeSnapType snap, TempoSetting& tempo, bool forceTriplets)
    {
        if (snap.type == TimecodeType::barsBeats)
        {
            if (snap.level <= lastBeatFractionLevel)
                return getBeatFraction (snap.level, forceTriplets || getMatchingSignature (tempo).triplets).name;

            if (snap.level == beatLevel)        return "Beat";
            if (snap.level == firstBarLevel)    return "Bar";

            return juce::String ("33 bars").replace ("33", juce::String (getBarsForLevel (snap.level)));
        }

        if (isFrameType (snap.type))
        {
            if (snap.level == 0)  return "1/100 frame";
            if (snap.level == 1)  return "Frame";
        }

        return getTimeLadderEntry (snap).name;
    }

    static juce::String describeInWords (TimePosition t)
    {
        return juce::RelativeTime (t.inUnits()).getDescription ("0");
    }

    juce::String getTimecodeSnapLabel (TimecodeSnapType snap, TimePosition t, TempoSequence& sequence)
    {
        const bool isZero = t.inUnits() == 0.0;

        if (snap.type == TimecodeType::barsBeats)
        {
            if (isZero)
                return "Bar 1";

            const auto p = sequence.getTempoSections().toBarsAndBeats (t + TimeDuration::fromUnits (0.0000005208333333333334));
            const auto bar = p.bars + 1;
            const auto wholeBeats = std::floor (p.beats);
            const auto beat = (int) wholeBeats + 1;

            if (snap.level <= lastBeatFractionLevel)
                return juce::String (bar) + "|" + juce::String (beat) + "|"
                         + juce::String ((int) ((p.beats - wholeBeats) * 960)).paddedLeft ('0', 3);

            if (snap.level == beatLevel)
                return juce::String (bar) + "|" + juce::String (beat);

            return "Bar " + juce::String (bar);
        }

        if (isZero)
            return "0";

        if (isFrameType (snap.type))
        {
            if (snap.level <= 1)  return formatTimecodeSeconds (t.inUnits(), getFramesPerSecond (snap.type));
            if (snap.level <= 6)  return formatTimecodeSeconds (t.inUnits(), 0);
            return describeInWords (t);
        }

        if (snap.level <= 3)  return formatTimecodeSeconds (t.inUnits(), 1000);
        if (snap.level <= 8)  return formatTimecodeSeconds (t.inUnits(), 0);
        return describeInWords (t);
    }
}
