#include "engine/model/edit/TempoSections.h"
#include "engine/model/edit/TempoSectionCursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quellmark::engine
{
    //==============================================================================
    namespace
    {
        constexpr juce::uint64 fnvOffsetBasis = 0xcbf29ce484222325ull;
        constexpr juce::uint64 fnvPrime = 0x100000001b3ull;

        juce::uint64 fnv1a (const juce::uint8* bytes, size_t numBytes) noexcept
        {
            auto h = fnvOffsetBasis;

            for (size_t i = 0; i < numBytes; ++i)
            {
                h ^= bytes[i];
                h *= fnvPrime;
            }

            return h;
        }

        template <typename Integral>
        juce::uint64 hashBits (Integral bits) noexcept
        {
            juce::uint8 bytes[sizeof (Integral)];

            for (size_t i = 0; i < sizeof (Integral); ++i)
                bytes[i] = (juce::uint8) ((bits >> (8 * i)) & 0xff);

            return fnv1a (bytes, sizeof (Integral));
        }

        juce::uint64 hashField (double v) noexcept
        {
            if (v == 0.0)
                v = 0.0; // -0 and +0 hash alike

            juce::uint64 bits;
            std::memcpy (&bits, &v, sizeof (bits));
            return hashBits (bits);
        }

        juce::uint64 hashField (float v) noexcept
        {
            if (v == 0.0f)
                v = 0.0f;

            juce::uint32 bits;
            std::memcpy (&bits, &v, sizeof (bits));
            return hashBits (bits);
        }

        juce::uint64 hashField (int v) noexcept     { return hashBits ((juce::uint32) v); }
        juce::uint64 hashField (bool v) noexcept    { return hashBits ((juce::uint8) (v ? 1 : 0)); }

        template <typename Field>
        void combine (juce::uint64& h, Field field) noexcept
        {
            h ^= hashField (field) + 0x9e3779b9ull + (h << 6) + (h >> 2);
        }

        juce::uint64 hashPoints (const std::vector<TempoPointData>& tempos,
                                 const std::vector<TimeSigPointData>& timeSigs,
                                 const std::vector<KeyPoint>& keys) noexcept
        {
            juce::uint64 h = 0;

            for (auto& t : tempos)
            {
                combine (h, t.startBeat);
                combine (h, t.bpm);
                combine (h, t.curve);
            }

            for (auto& s : timeSigs)
            {
                combine (h, s.startBeat);
                combine (h, s.numerator);
                combine (h, s.denominator);
                combine (h, s.triplets);
            }

            for (auto& k : keys)
            {
                combine (h, k.startBeat);
                combine (h, k.pitch);
                combine (h, k.scale);
            }

            return h;
        }

        // The value of a quadratic Bezier through (x1, y1), control (cx, cy), (x2, y2) at x.
        double bezierValueAt (double x, double x1, double y1, double cx, double cy, double x2, double y2) noexcept
        {
            if (x1 == x2 || y1 == y2 || x <= x1)
                return y1;

            if (x >= x2)
                return y2;

            const double a = x1 - 2.0 * cx + x2;
            const double b = 2.0 * cx - 2.0 * x1;
            const double k = x1 - x;
            double t;

            if (a == 0.0)
            {
                t = -k / b;
            }
            else
            {
                const double root = std::sqrt (b * b - 4.0 * a * k);
                t = (-b + root) / (2.0 * a);

                if (t < 0.0 || t > 1.0)
                    t = (-b - root) / (2.0 * a);
            }

            return (1.0 - t) * (1.0 - t) * y1 + 2.0 * t * (1.0 - t) * cy + t * t * y2;
        }

        // A numerator or denominator below 1 would divide by zero or count bars
        // backwards, so the map treats it as 1.
        int atLeastOne (int v) noexcept     { return std::max (1, v); }

        // A tempo that isn't positive would give an endless beat.
        double safeBpm (double bpm) noexcept
        {
            return (bpm > 0.0 && std::isfinite (bpm)) ? bpm : 120.0;
        }

        void setBarFields (std::vector<TempoSection>& sections, TempoSection& s)
        {
            if (sections.empty())
            {
                s.firstBarNumber = 0;
                s.firstBarTime = 0.0;
                s.beatsToFirstBar = 0.0;
                s.numeratorBeforeFirstBar = s.numerator;
                return;
            }

            const auto& p = sections.back();
            const int barsPassed = toBarCount (std::ceil ((s.startTime - p.firstBarTime) * p.beatRate / p.numerator - 0.00001));
            s.firstBarNumber = toBarCount ((double) p.firstBarNumber + barsPassed);

            const double barBeat = (double) std::lround (p.beatsToFirstBar + p.startBeat) + barsPassed * (double) p.numerator;
            s.beatsToFirstBar = barBeat - s.startBeat;
            s.firstBarTime = s.startTime + s.beatsToFirstBar * s.beatDuration;
            s.numeratorBeforeFirstBar = s.numerator;

            for (auto i = sections.size(); i > 0; --i)
            {
                const auto& earlier = sections[i - 1];

                if (earlier.firstBarNumber < s.firstBarNumber)
                {
                    s.numeratorBeforeFirstBar = earlier.numerator;
                    break;
                }
            }
        }
    }

    //==============================================================================
    double TempoSections::getCurveValue (double x, const TempoPointData& current, const TempoPointData& next)
    {
        const double x1 = current.startBeat, y1 = current.bpm;
        const double x2 = next.startBeat, y2 = next.bpm;
        const double c = current.curve;

        const double cx = x1 + (x2 - x1) / 2.0 * (1.0 + c);
        const double cy = y2 > y1 ? y1 + (y2 - y1) / 2.0 * (1.0 - c)
                                  : y2 + (y1 - y2) / 2.0 * (1.0 + c);

        if (c >= -0.5 && c <= 0.5)
            return bezierValueAt (x, x1, y1, cx, cy, x2, y2);

        const double m = (std::abs (c) - 0.5) * 2.0;
        const double run = (x2 - x1) * m;
        const double rise = std::abs (y2 - y1) * m;

        double x1b = x1, y1b = y1, x2b = x2, y2b = y2;

        if (c > 0)
        {
            x1b = x1 + run;
            y2b = y1 < y2 ? y2 - rise : y2 + rise;
        }
        else
        {
            y1b = y1 < y2 ? y1 + rise : y1 - rise;
            x2b = x2 - run;
        }

        y1b = (double) (float) y1b;
        y2b = (double) (float) y2b;

        if (x >= x1 && x <= x1b)
            return y1b;

        if (x >= x2b && x <= x2)
            return y2b;

        return bezierValueAt (x, x1b, y1b, cx, cy, x2b, y2b);
    }

    //==============================================================================
    TempoSections TempoSections::build (const std::vector<TempoPointData>& tempoPoints,
                                        const std::vector<TimeSigPointData>& timeSigPoints,
                                        const std::vector<KeyPoint>& keyPoints,
                                        bool beatLengthFollowsDenominator)
    {
        // Missing lists get the defaults, so that a map always has a tempo and a time signature.
        const std::vector<TempoPointData> defaultTempos { TempoPointData() };
        const std::vector<TimeSigPointData> defaultTimeSigs { TimeSigPointData() };
        const std::vector<KeyPoint> defaultKeys { KeyPoint() };

        const auto& keys = keyPoints.empty() ? defaultKeys : keyPoints;

        TempoSections result;
        result.hash = hashPoints (tempoPoints, timeSigPoints, keys);

        const auto& tempos = tempoPoints.empty() ? defaultTempos : tempoPoints;
        const auto& timeSigs = timeSigPoints.empty() ? defaultTimeSigs : timeSigPoints;

        std::vector<double> changeBeats;

        // A beat that is not a number would break the sort's ordering.
        auto addChange = [&changeBeats] (double beat) { changeBeats.push_back (std::isnan (beat) ? 0.0 : beat); };

        for (auto& t : tempos)      addChange (t.startBeat);
        for (auto& s : timeSigs)    addChange (s.startBeat);
        for (auto& k : keys)        addChange (k.startBeat);

        std::sort (changeBeats.begin(), changeBeats.end());
        changeBeats.erase (std::unique (changeBeats.begin(), changeBeats.end()), changeBeats.end());

        size_t tempoIndex = 0, timeSigIndex = 0, keyIndex = 0;
        size_t nextTempo = 1, nextTimeSig = 1, nextKey = 1;
        double time = 0.0, beat = 0.0, quarterNotes = 0.0;

        for (size_t i = 0; i < changeBeats.size(); ++i)
        {
            const double changeBeat = changeBeats[i];

            while (nextTempo < tempos.size() && tempos[nextTempo].startBeat == changeBeat)
                tempoIndex = nextTempo++;

            if (nextTimeSig < timeSigs.size() && timeSigs[nextTimeSig].startBeat == changeBeat)
                timeSigIndex = nextTimeSig++;

            if (nextKey < keys.size() && keys[nextKey].startBeat == changeBeat)
                keyIndex = nextKey++;

            const auto& tempo = tempos[tempoIndex];
            const auto& timeSig = timeSigs[timeSigIndex];
            const auto& key = keys[keyIndex];
            const bool isRamping = nextTempo < tempos.size();

            int numSteps = 1;
            double stepBpm = tempo.bpm;

            if (isRamping)
            {
                if (tempo.curve != 1.0f && tempo.curve != -1.0f)
                    numSteps = (int) juce::jlimit (1.0, 100.0, (tempos[nextTempo].startBeat - changeBeat) * 4.0);

                stepBpm = getCurveValue (beat, tempo, tempos[nextTempo]);
            }

            const bool isLast = i == changeBeats.size() - 1;
            const double stepLength = isLast ? 1000000.0 : (changeBeats[i + 1] - changeBeat) / numSteps;
            const int numerator = atLeastOne (timeSig.numerator);
            const int denominator = atLeastOne (timeSig.denominator);

            for (int step = 0; step < numSteps; ++step)
            {
                TempoSection s;
                s.bpm = stepBpm;
                s.startTime = time;
                s.startBeat = beat;

                const double bpm = safeBpm (stepBpm);
                s.beatDuration = beatLengthFollowsDenominator ? 240.0 / (denominator * bpm) : 60.0 / bpm;
                s.beatRate = 1.0 / s.beatDuration;
                s.quarterNotesAtStart = quarterNotes;
                s.numerator = numerator;
                s.denominator = denominator;
                s.triplets = timeSig.triplets;
                s.key = { key.pitch, key.scale };

                setBarFields (result.sections, s);
                result.sections.push_back (s);

                time += stepLength * s.beatDuration;
                beat += stepLength;
                quarterNotes += stepLength * 4.0 / denominator;

                stepBpm = isRamping ? getCurveValue (beat, tempo, tempos[nextTempo]) : tempo.bpm;
            }
        }

        return result;
    }

    TempoSections TempoSections::buildFromPoints (const std::vector<TempoPointData>& tempos,
                                                  const std::vector<TimeSigPointData>& timeSigs)
    {
        return build (tempos, timeSigs, {}, true);
    }

    //==============================================================================
    int TempoSections::indexOfSectionAt (TimePosition t) const
    {
        if (sections.empty())
            return -1;

        for (auto i = (int) sections.size(); --i >= 0;)
            if (sections[(size_t) i].startTime <= t.inUnits())
                return i;

        return 0;
    }

    double TempoSections::getBpmAt (TimePosition t) const
    {
        const int i = indexOfSectionAt (t);
        return i < 0 ? 120.0 : sections[(size_t) i].bpm;
    }

    TimePosition TempoSections::toTime (BeatPosition beatPosition) const
    {
        if (sections.empty())
            return {};

        const double b = beatPosition.inUnits();
        size_t index = 0;

        for (auto i = sections.size(); i > 0; --i)
        {
            if (sections[i - 1].startBeat <= b)
            {
                index = i - 1;
                break;
            }
        }

        const auto& s = sections[index];
        return TimePosition::fromUnits (s.startTime + (b - s.startBeat) * s.beatDuration);
    }

    BeatPosition TempoSections::toBeats (TimePosition t) const
    {
        const int i = indexOfSectionAt (t);

        if (i < 0)
            return {};

        const auto& s = sections[(size_t) i];
        return BeatPosition::fromUnits (s.startBeat + (t.inUnits() - s.startTime) * s.beatRate);
    }

    BarBeatPosition TempoSections::toBarsAndBeats (TimePosition t) const
    {
        TempoSectionCursor cursor (*this);
        cursor.seekToTime (t.inUnits());
        return cursor.getBarsAndBeats();
    }

    TimePosition TempoSections::barsAndBeatsToTime (BarBeatPosition position) const
    {
        const int bars = position.bars;
        const double beats = position.beats;

        for (auto i = sections.size(); i > 0; --i)
        {
            const auto& s = sections[i - 1];

            if (s.firstBarNumber == (juce::int64) bars + 1 && beats >= s.numeratorBeforeFirstBar - s.beatsToFirstBar)
                return TimePosition::fromUnits (s.firstBarTime - (s.numeratorBeforeFirstBar - beats) * s.beatDuration);

            if (bars >= s.firstBarNumber || i == 1)
                return TimePosition::fromUnits ((((double) bars - s.firstBarNumber) * s.numerator + beats) * s.beatDuration + s.firstBarTime);
        }

        return {};
    }
}
