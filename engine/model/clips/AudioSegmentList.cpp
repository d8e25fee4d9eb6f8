#include "engine/model/clips/AudioSegmentList.h"

#include "engine/midi/Scale.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/RunOnMessageThread.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        constexpr double defaultCrossfadeLength = 0.012;
        constexpr double warpCrossfadeLength = 0.01;
        constexpr double splitMargin = 0.01;
        constexpr double pitchProbeOffset = 0.0001;

        juce::int64 nearest (double x) noexcept
        {
            return (juce::int64) (x < 0.0 ? x - 0.5 : x + 0.5);
        }

        juce::int64 nearestEven (double x) noexcept
        {
            return (juce::int64) std::nearbyint (x);
        }

        int wrapSemitones (int h) noexcept
        {
            if (h > 6)   return ((h - 7) % 12) - 5;
            if (h < -6)  return 5 - ((-h - 7) % 12);
            return h;
        }

        float ratioFor (juce::int64 numSamples, double length, double sampleRate) noexcept
        {
            const double time = length * sampleRate;
            return time > 0.0 ? (float) ((double) juce::jmax ((juce::int64) 0, numSamples) / time) : 1.0f;
        }
    }

    //==============================================================================
    AudioSegmentList::AudioSegmentList (AudioClipBase& c)
        : clip (c)
    {
    }

    AudioSegmentList::AudioSegmentList (AudioClipBase& c, bool relative, bool crossfade)
        : clip (c), relativeTime (relative)
    {
        if (crossfade)
            crossfadeLength = static_cast<double> (clip.edit.engine.getPropertyStorage()
                                                       .getSetting (SettingID::crossfadeBlock, defaultCrossfadeLength));

        const auto source = clip.getCurrentSourceFile();

        if (source.getFullPathName().isEmpty() || ! source.existsAsFile())
            return;

        if (followsChordTrack())
            if (auto* generator = clip.getPatternGenerator())
                for (auto* item : generator->getProgression())
                    progressionItems.add (new PatternGenerator::ProgressionItem (*generator, item->state.createCopy(), false));

        if (clip.getAutoTempo())
            buildAutoTempo (crossfade);
        else
            buildNormal (crossfade);

        if (relativeTime && ! segments.isEmpty())
        {
            const double offset = segments.getReference (0).start;

            for (auto& s : segments)
                s.start -= offset;
        }
    }

    double AudioSegmentList::getStart() const noexcept
    {
        return segments.isEmpty() ? 0.0 : segments.getReference (0).start;
    }

    double AudioSegmentList::getEnd() const noexcept
    {
        return segments.isEmpty() ? 0.0 : segments.getReference (segments.size() - 1).getEnd();
    }

    bool AudioSegmentList::followsChordTrack() const
    {
        return clip.getAutoPitch() && clip.getAutoPitchMode() == 1;
    }

    //==============================================================================
    float AudioSegmentList::getPitchAt (double time)
    {
        return getPitchChange (time + pitchProbeOffset);
    }

    float AudioSegmentList::getPitchChange (double time)
    {
        if (! clip.getAutoPitch())
            return clip.getPitchChange();

        auto* pitchSetting = clip.edit.getPitchSequence().getPitchAt (timeFromSeconds (time));
        const int key = pitchSetting != nullptr ? pitchSetting->pitch.get() : 60;
        const int rootNote = clip.loopInfo.getRootNote();

        if (followsChordTrack() && ! progressionItems.isEmpty())
        {
            const Scale scale ((Scale::ScaleType) (pitchSetting != nullptr ? pitchSetting->scale.get() : 0));
            const double beat = toBeats (clip.edit.getTempoSequence().toBeats (timeFromSeconds (time)));
            double position = 0.0;

            for (auto* item : progressionItems)
            {
                const double length = item->lengthInBeats.get();

                if (beat >= position && beat < position + length)
                {
                    if (item->chordName.get().isNotEmpty())
                    {
                        const int h = wrapSemitones ((key % 12) - (rootNote % 12));
                        return clip.getTransposeSemiTones() + 12.0f * (float) item->octave.get() + (float) h
                                 + (float) (item->getRootNote (key % 12, scale) - (key % 12));
                    }

                    break;
                }

                position += length;
            }
        }

        return (float) wrapSemitones (key - rootNote) + clip.getTransposeSemiTones();
    }

    //==============================================================================
    void AudioSegmentList::buildNormal (bool crossfade)
    {
        const auto info = clip.getSourceFileInfo();
        const double r = info.sampleRate;

        if (r <= 0.0)
            return;

        const double speed = clip.getSpeedRatio();
        const double s = r * speed;
        const auto pos = clip.getPosition();
        const double S = toSeconds (pos.getStart()), E = toSeconds (pos.getEnd()), O = toSeconds (pos.getOffset());

        if (clip.isLooping())
        {
            const double L = toSeconds (clip.getLoopLength());
            const double LS = toSeconds (clip.getLoopStart());

            if (L <= 0.0)
                return;

            for (int k = 0;; ++k)
            {
                double t = S - O + k * L;
                double u = t + L;

                if (t >= E)
                    break;

                if (u < S)
                    continue;

                Segment seg;
                seg.startSample = juce::jmax ((juce::int64) 0, (juce::int64) (LS * s));
                seg.lengthSample = juce::jmax ((juce::int64) 0, (juce::int64) (L * s));

                if (t < S)
                {
                    const auto w = (juce::int64) ((S - t) * s);
                    seg.startSample += w;
                    seg.lengthSample -= w;
                    t = S;
                }

                if (u > E)
                {
                    seg.lengthSample -= (juce::int64) ((u - E) * s);
                    u = E;
                }

                if (seg.lengthSample <= 0)
                    continue;

                seg.start = t;
                seg.length = u - t;
                seg.transpose = getPitchAt (t);
                seg.stretchRatio = (float) speed;
                seg.fadeIn = seg.fadeOut = seg.followedBySilence = true;

                if (! segments.isEmpty())
                {
                    auto& prev = segments.getReference (segments.size() - 1);

                    if (std::abs (prev.getEnd() - t) < 0.01)
                        prev.followedBySilence = false;
                }

                segments.add (seg);
            }

            if (! segments.isEmpty())
            {
                segments.getReference (0).fadeIn = false;
                segments.getReference (segments.size() - 1).fadeOut = false;
            }
        }
        else if (E - S > 0.0)
        {
            Segment seg;
            seg.start = S;
            seg.length = E - S;
            seg.startSample = juce::jlimit ((juce::int64) 0, info.lengthInSamples, (juce::int64) (O * s));
            seg.lengthSample = juce::jlimit ((juce::int64) 0, info.lengthInSamples, (juce::int64) ((E - S) * s));
            seg.transpose = getPitchAt (S);
            seg.stretchRatio = (float) speed;
            seg.followedBySilence = true;
            segments.add (seg);
        }

        if (clip.getAutoPitch())
        {
            auto& tempo = clip.edit.getTempoSequence();

            for (auto* p : clip.edit.getPitchSequence().getPitches())
            {
                if (segments.isEmpty())
                    break;

                const double g = toSeconds (tempo.toTime (p->startBeat.get()));

                if (! (getStart() + splitMargin < g && g < getEnd() - splitMargin))
                    continue;

                const int index = findSegmentToSplitAt (g);

                if (index >= 0
                     && std::abs (getPitchChange (g) - getPitchChange (segments.getReference (index).start)) > 0.0001f)
                    chopSegment (index, g);
            }
        }

        chopSegmentsForChords();

        if (crossfade)
            crossFadeSegments();
    }

    //==============================================================================
    void AudioSegmentList::buildAutoTempo (bool crossfade)
    {
        const auto info = clip.getSourceFileInfo();
        const double r = info.sampleRate;
        const auto& loop = clip.loopInfo;
        const juce::int64 in = loop.getInMarker();
        const juce::int64 out = loop.getOutMarker() == -1 ? info.lengthInSamples : loop.getOutMarker();

        if (r <= 0.0 || in >= juce::jmax (in, out))
            return;

        const double bps = loop.getBeatsPerSecond (info);

        if (bps <= 0.0)
            return;

        auto& tempo = clip.edit.getTempoSequence();
        const auto pos = clip.getPosition();
        const double S = toSeconds (pos.getStart());
        const double O = toSeconds (pos.getOffset());
        const double e = toBeats (tempo.toBeats (pos.getStart()));

        // Slice positions, ascending.
        juce::Array<juce::int64> slices;

        if (loop.getNumLoopPoints() == 0)
        {
            const double numBeats = (double) (out - in) / r * bps;
            const int N = juce::jmax (1, (int) std::ceil (numBeats));

            for (int i = 0; i < N; ++i)
                slices.add (nearest ((double) in + i * (double) (out - in) / N));
        }
        else
        {
            for (int i = 0; i < loop.getNumLoopPoints(); ++i)
            {
                const auto p = (juce::int64) loop.getLoopPoint (i).position;

                if (p >= in && p < out)
                    slices.addIfNotAlreadyThere (p);
            }
        }

        slices.addIfNotAlreadyThere (in);
        slices.sort();

        auto timeOfBeat = [&] (double beat) { return toSeconds (tempo.toTime (beatFromDouble (beat))); };

        auto addSlice = [&] (juce::int64 p, juce::int64 q, double b0, double b1)
        {
            Segment seg;
            seg.start = timeOfBeat (e + b0);
            seg.length = timeOfBeat (e + b1) - seg.start;
            seg.startSample = p;
            seg.lengthSample = q;
            seg.stretchRatio = ratioFor (q, seg.length, r);
            seg.transpose = getPitchAt (seg.start);
            segments.add (seg);
        };

        // The slice positions from the given first one on.
        auto positionsFrom = [&] (juce::int64 first)
        {
            juce::Array<juce::int64> list { first };

            for (auto p : slices)
                if (p > first)
                    list.add (p);

            return list;
        };

        // Places slices back to back from beat startBeat up to endBeat (open-ended
        // when negative), cutting the one that crosses the end; returns false when the
        // slices ran out first.
        auto place = [&] (const juce::Array<juce::int64>& list, double startBeat, double endBeat)
        {
            double b0 = startBeat;

            for (int i = 0; i < list.size(); ++i)
            {
                const auto p = list.getUnchecked (i);
                const auto q = (i + 1 < list.size() ? list.getUnchecked (i + 1) : out) - p;

                if (q <= 0)
                    continue;

                const double b1 = b0 + (double) q / r * bps;

                if (endBeat >= 0.0 && b1 > endBeat)
                {
                    if (endBeat > b0)
                        addSlice (p, nearest ((endBeat - b0) / (b1 - b0) * (double) q), b0, endBeat);

                    return true;
                }

                addSlice (p, q, b0, b1);
                b0 = b1;
            }

            return false;
        };

        const double offsetBeats = O * tempo.getBpmAt (pos.getStart()) / 60.0;

        if (! clip.isLooping())
        {
            place (positionsFrom (in + nearest (offsetBeats / bps * r)), 0.0, -1.0);
        }
        else
        {
            const double LB = toBeats (clip.getLoopLengthBeats());
            const double LSB = toBeats (clip.getLoopStartBeats());

            if (LB <= 0.0)
                return;

            double D = offsetBeats;

            while (D > LB)
                D -= LB;

            if (std::abs (D) < 0.00001)
                D = 0.0;

            const double F = LB - D;
            const double clipBeats = toBeats (clip.getLengthInBeats());

            place (positionsFrom (in + nearest ((LSB + D) / bps * r)), 0.0, F);

            const auto laterPositions = positionsFrom (in + nearest (LSB / bps * r));

            for (int i = 1; F + (i - 1) * LB < clipBeats; ++i)
                place (laterPositions, F + (i - 1) * LB, F + i * LB);
        }

        chopSegmentsForChords();
        trimToClip();
        mergeSegments (r);

        if (crossfade)
            crossFadeSegments();

        juce::ignoreUnused (S);
    }

    void AudioSegmentList::trimToClip()
    {
        const auto pos = clip.getPosition();
        const double S = toSeconds (pos.getStart()), E = toSeconds (pos.getEnd());

        for (int i = segments.size(); --i >= 0;)
        {
            auto& seg = segments.getReference (i);

            if (seg.getEnd() <= S || seg.start >= E)
            {
                segments.remove (i);
                continue;
            }

            if (seg.getEnd() > E)
            {
                const double newLength = E - seg.start;
                seg.lengthSample = nearest ((double) seg.lengthSample * newLength / seg.length);
                seg.length = newLength;
            }
            else if (seg.start < S)
            {
                const auto endSample = seg.getEndSample();
                const double newLength = seg.getEnd() - S;
                seg.lengthSample = nearest ((double) seg.lengthSample * newLength / seg.length);
                seg.startSample = endSample - seg.lengthSample;
                seg.length -= S - seg.start;
                seg.start = S;
            }
        }
    }

    void AudioSegmentList::mergeSegments (double sampleRate)
    {
        for (int i = segments.size(); --i >= 1;)
        {
            auto& prev = segments.getReference (i - 1);
            const auto& seg = segments.getReference (i);

            if (std::abs (prev.stretchRatio - seg.stretchRatio) < 0.0001f
                 && std::abs (prev.transpose - seg.transpose) < 0.0001f
                 && std::abs (prev.getEnd() - seg.start) < 0.0001
                 && prev.getEndSample() == seg.startSample)
            {
                prev.length += seg.length;
                prev.lengthSample += seg.lengthSample;
                prev.stretchRatio = ratioFor (prev.lengthSample, prev.length, sampleRate);
                segments.remove (i);
            }
        }
    }

    //==============================================================================
    int AudioSegmentList::findSegmentToSplitAt (double time) const
    {
        for (int i = 0; i < segments.size(); ++i)
        {
            const auto& seg = segments.getReference (i);
            const double m = juce::jmin (seg.length / 2.0, splitMargin);

            if (seg.start + m <= time && time < seg.getEnd() - m)
                return i;
        }

        return -1;
    }

    void AudioSegmentList::chopSegment (int index, double t)
    {
        auto& old = segments.getReference (index);

        Segment part;
        const double R = old.getEnd() - t;
        part.start = t;
        part.length = R;
        part.lengthSample = old.length > 0.0 ? nearestEven ((double) old.lengthSample * R / old.length) : 0;
        part.startSample = old.getEndSample() - part.lengthSample;
        part.stretchRatio = old.stretchRatio;
        part.transpose = getPitchAt (t);
        part.fadeIn = true;
        part.fadeOut = old.fadeOut;
        part.followedBySilence = false;

        old.length = t - old.start;
        old.lengthSample = part.startSample - old.startSample;
        old.fadeOut = true;
        old.followedBySilence = false;

        segments.insert (index + 1, part);
    }

    void AudioSegmentList::chopSegmentsForChords()
    {
        if (clip.getAutoPitchMode() != 1 || progressionItems.isEmpty())
            return;

        auto& tempo = clip.edit.getTempoSequence();
        double beat = 0.0;

        for (auto* item : progressionItems)
        {
            const double a = toSeconds (tempo.toTime (beatFromDouble (beat)));
            beat += item->lengthInBeats.get();

            if (segments.isEmpty() || ! (getStart() + splitMargin < a && a < getEnd() - splitMargin))
                continue;

            const int index = findSegmentToSplitAt (a);

            if (index >= 0)
                chopSegment (index, a);
        }
    }

    void AudioSegmentList::crossFadeSegments()
    {
        for (int i = 0; i < segments.size(); ++i)
        {
            auto& seg = segments.getReference (i);

            if (i + 1 < segments.size() && std::abs (segments.getReference (i + 1).start - seg.getEnd()) < 0.0001)
            {
                seg.fadeOut = true;
                const double newLength = seg.length + crossfadeLength;
                seg.lengthSample = seg.length > 0.0 ? nearest ((double) seg.lengthSample * newLength / seg.length)
                                                    : seg.lengthSample;
                seg.length = newLength;
                seg.followedBySilence = false;
            }
            else
            {
                seg.followedBySilence = true;
            }

            if (i > 0 && segments.getReference (i - 1).fadeOut)
                seg.fadeIn = true;
        }
    }

    //==============================================================================
    std::unique_ptr<AudioSegmentList> AudioSegmentList::create (AudioClipBase& c, WarpTimeManager& manager,
                                                                const AudioFileInfo& info, const LoopInfo& loop)
    {
        std::unique_ptr<AudioSegmentList> list (new AudioSegmentList (c));
        list->relativeTime = true;
        list->crossfadeLength = warpCrossfadeLength;

        const double r = info.sampleRate;
        const juce::int64 in = loop.getInMarker();
        const juce::int64 out = loop.getOutMarker() == -1 ? info.lengthInSamples : loop.getOutMarker();

        if (out < in || r <= 0.0)
            return list;

        struct Region { double w0, w1, s0, s1; };
        juce::Array<Region> regions;

        // The markers live on the message thread; render threads wait for the answer.
        runOnMessageThreadAndWait ([&]
        {
            const auto& markers = manager.getMarkers();
            const auto start = markers.isEmpty() ? TimePosition()
                                                 : juce::jmax (markers.getFirst()->warpTime.get(), TimePosition());
            const auto end = juce::jmax (start, manager.getWarpEndMarkerTime());

            for (auto range : manager.getWarpTimeRegions (TimeRange (start, end)))
                regions.add ({ toSeconds (range.getStart()), toSeconds (range.getEnd()),
                               toSeconds (manager.warpTimeToSourceTime (range.getStart())),
                               toSeconds (manager.warpTimeToSourceTime (range.getEnd())) });
        });

        if (regions.isEmpty())
            return list;

        double d = regions.getReference (0).w0;

        for (const auto& region : regions)
        {
            Segment seg;
            seg.start = d;
            seg.length = region.w1 - region.w0;

            const auto m = nearest (region.s0 * r);
            const auto n = nearest (region.s1 * r);
            seg.startSample = in + m;
            seg.lengthSample = n - m;
            seg.stretchRatio = ratioFor (juce::jmax (m, n) - m, seg.length, r);
            seg.transpose = 0.0f;

            list->segments.add (seg);
            d += seg.length;
        }

        list->crossFadeSegments();
        return list;
    }
}
