#include "engine/model/clips/AudioClipBase.h"

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/utilities/Engine.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/utilities/BeatDetector.h"

namespace quellmark::engine
{
    TimeRange AudioClipBase::getLoopRange() const
    {
        if (beatBasedLooping())
        {
            const auto bps = edit.getTempoSequence().getBpmAt (getPosition().getStart()) / 60.0;

            if (bps <= 0.0)
                return {};

            return { TimePosition::fromUnits (loopStartBeats.get().inUnits() / bps),
                     TimeDuration::fromUnits (loopLengthBeats.get().inUnits() / bps) };
        }

        return { loopStart.get(), loopLength.get() };
    }

    bool AudioClipBase::isLooping() const
    {
        // Auto-tempo clips loop in beats, the others in seconds; the unused pair is kept.
        return autoTempo.get() ? loopLengthBeats.get() > BeatDuration()
                               : loopLength.get() > TimeDuration();
    }

    //==============================================================================
    double AudioClipBase::getBeatsPerSecondAtStart() const
    {
        return edit.getTempoSequence().getBpmAt (getPosition().getStart()) / 60.0;
    }

    TimePosition AudioClipBase::getLoopStart() const    { return getLoopRange().getStart(); }
    TimeDuration AudioClipBase::getLoopLength() const   { return getLoopRange().getLength(); }

    BeatPosition AudioClipBase::getLoopStartInBeats() const
    {
        if (beatBasedLooping())
            return loopStartBeats.get();

        return BeatPosition::fromUnits (getBeatsPerSecondAtStart() * loopStart.get().inUnits());
    }

    BeatDuration AudioClipBase::getLoopLengthInBeats() const
    {
        if (beatBasedLooping())
            return loopLengthBeats.get();

        return BeatDuration::fromUnits (getBeatsPerSecondAtStart() * loopLength.get().inUnits());
    }

    void AudioClipBase::setLoopRange (TimeRange r)
    {
        if (autoTempo.get())
        {
            auto& tempo = edit.getTempoSequence();
            const auto start = getPosition().getStart();
            const auto startBeats = BeatPosition::fromUnits (r.getStart().inUnits() * getBeatsPerSecondAtStart());
            const auto lengthBeats = tempo.toBeats (start + r.getLength()) - tempo.toBeats (start);
            setLoopRangeBeats ({ startBeats, lengthBeats });
            return;
        }

        const double playedLength = getSourceLength().inUnits() / getSpeedRatio();
        const auto start = r.getStart() < TimePosition() ? TimePosition()
                                                         : juce::jmin (r.getStart(), TimePosition::fromUnits (playedLength));
        // A loop may run past the source's end, but not without bound.
        const auto length = juce::jmin (r.getLength(), TimeDuration::fromUnits (50.0 * playedLength));

        if (start == loopStart.get() && length == loopLength.get())
            return;

        loopStart = start;
        loopLength = length;
    }

    void AudioClipBase::setLoopRangeBeats (BeatRange r)
    {
        const double numBeats = juce::jmax (0.0, loopInfo.getNumBeats());
        const auto start = BeatPosition::fromUnits (juce::jlimit (0.0, numBeats, r.getStart().inUnits()));
        const auto length = BeatDuration::fromUnits (juce::jlimit (0.0, 2.0 * numBeats, r.getLength().inUnits()));

        writeBeatLoop (start, length);
    }

    void AudioClipBase::writeBeatLoop (BeatPosition start, BeatDuration length)
    {
        if (start == loopStartBeats.get() && length == loopLengthBeats.get())
            return;

        // Written directly: the audio clip's speed setter would also move the loop.
        if (getSpeedRatio() != 1.0)
            Clip::setSpeedRatio (1.0);

        autoTempo = true;
        loopStartBeats = start;
        loopLengthBeats = length;
    }

    void AudioClipBase::fillLoopInfoTimeSignature()
    {
        if (loopInfo.getNumerator() != 0 && loopInfo.getDenominator() != 0)
            return;

        if (auto* sig = edit.getTempoSequence().getTimeSigAt (getPosition().getStart()))
        {
            if (loopInfo.getNumerator() == 0)
                loopInfo.setIntProperty (IDs::numerator, sig->numerator.get());

            if (loopInfo.getDenominator() == 0)
                loopInfo.setIntProperty (IDs::denominator, sig->denominator.get());
        }
    }

    void AudioClipBase::setNumberOfLoops (int numLoops)
    {
        const auto pos = getPosition();
        const auto content = juce::jmin (pos.getLength(),
                                         TimeDuration::fromUnits (getSourceLength().inUnits() / getSpeedRatio()));

        if (content <= TimeDuration())
            return;

        const int repeats = canLoop() ? numLoops : 0;
        TimePosition newEnd;

        if (autoTempo.get())
        {
            const auto offsetBeats = BeatPosition::fromUnits (getBeatsPerSecondAtStart() * pos.getOffset().inUnits());
            setLoopRangeBeats ({ offsetBeats, getLengthInBeats() });
            newEnd = pos.getStart() + pos.getLength() * (double) repeats;
        }
        else
        {
            setLoopRange ({ TimePosition() + pos.getOffset(), content });
            newEnd = pos.getStart() + content * (double) repeats;
        }

        setEnd (newEnd, true);
        setOffset ({});
    }

    void AudioClipBase::disableLooping()
    {
        // Without a loop there is no pass to keep; going on would empty the clip.
        if (! isLooping())
            return;

        const auto pos = getPosition();
        ClipPosition newPos;

        if (autoTempo.get())
        {
            const auto end = getTimeOfBeatFromStart (loopLengthBeats.get());
            const auto start = juce::jmin (pos.getStart(), end);
            const auto loopStartTime = getTimeOfBeatFromStart (loopStartBeats.get() - BeatPosition());
            newPos = { { start, end }, loopStartTime - start };
        }
        else
        {
            const auto end = pos.getStart() + loopLength.get();
            newPos = { { juce::jmin (pos.getStart(), end), end }, loopStart.get() - TimePosition() };
        }

        setLoopRange ({});
        setPosition (newPos);

        if (const auto maxLength = getMaximumLength(); maxLength < getPosition().getLength())
            setEnd (getPosition().getStart() + maxLength, true);
    }

    void AudioClipBase::setSpeedRatio (double newSpeed)
    {
        if (autoTempo.get())
            return;

        const double oldSpeed = getSpeedRatio();
        newSpeed = juce::jlimit (0.01, 20.0, newSpeed);
        Clip::setSpeedRatio (newSpeed);

        // The loop keeps its place in the source.
        const double k = oldSpeed / newSpeed;
        const auto start = getLoopStart();
        const auto length = getLoopLength();
        setLoopRange ({ TimePosition::fromUnits (start.inUnits() * k), length * k });
    }

    TimeDuration AudioClipBase::getMaximumLength()
    {
        if (isLooping())
            return maximumEditLength;

        const auto sourceLength = getSourceLength();

        if (sourceLength <= TimeDuration())
            return TimeDuration::fromUnits (100000.0);

        if (! autoTempo.get())
            return sourceLength / getSpeedRatio();

        auto& tempo = edit.getTempoSequence();
        const auto start = getPosition().getStart();
        return tempo.toTime (tempo.toBeats (start) + BeatDuration::fromUnits (loopInfo.getNumBeats())) - start;
    }

    void AudioClipBase::convertLoopForAutoTempoChange()
    {
        const bool nowOn = static_cast<bool> (state[IDs::autoTempo]);
        const double bps = getBeatsPerSecondAtStart();

        if (bps <= 0.0)
            return;

        if (nowOn && loopLength.get() > TimeDuration())
        {
            loopStartBeats = BeatPosition::fromUnits (loopStart.get().inUnits() * bps);
            loopLengthBeats = BeatDuration::fromUnits (loopLength.get().inUnits() * bps);
            loopStart = TimePosition();
            loopLength = TimeDuration();
        }
        else if (! nowOn && loopLengthBeats.get() > BeatDuration())
        {
            loopStart = TimePosition::fromUnits (loopStartBeats.get().inUnits() / bps);
            loopLength = TimeDuration::fromUnits (loopLengthBeats.get().inUnits() / bps);
            loopStartBeats = BeatPosition();
            loopLengthBeats = BeatDuration();
        }
    }

    void AudioClipBase::mirrorLoopSettings()
    {
        const auto info = isReversed.get() ? getSourceFileInfo() : getWaveInfo();
        const auto L = info.lengthInSamples;

        if (L == 0 || info.sampleRate <= 0.0)
            return;

        double speed = getSpeedRatio();

        if (autoTempo.get())
        {
            const double sourceBps = loopInfo.getBeatsPerSecond (info);
            speed = getBeatsPerSecondAtStart() / (sourceBps > 1.0 ? sourceBps : 1.0);
        }

        if (speed <= 0.0)
            return;

        const double c = ((double) L / info.sampleRate) / speed;
        const auto pos = getPosition();

        if (isLooping())
        {
            const auto loop = getLoopRange();
            const double ls = loop.getStart().inUnits(), le = loop.getEnd().inUnits();
            setLoopRange ({ TimePosition::fromUnits (c - le), TimePosition::fromUnits (c - ls) });

            if (const double d = le - ls; d > 0.0)
            {
                const double f = std::fmod (pos.getOffset().inUnits(), c);
                const double h = pos.getLength().inUnits() / d + f / d;
                const double fraction = h - std::floor (h);
                setOffset (TimeDuration::fromUnits (c - (d * fraction + ls - (c - le))));
            }
        }
        else
        {
            setOffset (TimeDuration::fromUnits (c - pos.getLength().inUnits() - pos.getOffset().inUnits()));
        }

        const auto oldIn = loopInfo.getInMarker(), oldOut = loopInfo.getOutMarker();
        loopInfo.setInt64Property (IDs::inMarker, oldOut >= 0 ? L - oldOut : 0);
        loopInfo.setInt64Property (IDs::outMarker, oldIn != 0 ? L - oldIn : -1);

        for (int i = loopInfo.getNumLoopPoints(); --i >= 0;)
        {
            const auto p = loopInfo.getLoopPoint (i);
            loopInfo.changeLoopPoint (i, L - p.position, p.type);
        }
    }

    //==============================================================================
    void AudioClipBase::setBeatDetection (bool shouldDetect)
    {
        autoDetectBeats = shouldDetect;
        loopInfo = findBeatPoints (loopInfo, shouldDetect, beatSensitivity.get());
    }

    void AudioClipBase::setBeatDetectionSensitivity (float sensitivity)
    {
        beatSensitivity = sensitivity;
        loopInfo = findBeatPoints (loopInfo, autoDetectBeats.get(), sensitivity);
    }

    LoopInfo AudioClipBase::findBeatPoints (const LoopInfo& source, bool detect, float sensitivity) const
    {
        LoopInfo result (source);

        for (int i = result.getNumLoopPoints(); --i >= 0;)
            if (result.getLoopPoint (i).type == LoopInfo::automatic)
                result.deleteLoopPoint (i);

        if (! detect)
            return result;

        std::unique_ptr<juce::AudioFormatReader> reader (edit.engine.getAudioFileFormatManager().getReadFormats()
                                                             .createReaderFor (getCurrentSourceFile()));

        if (reader == nullptr)
            return result;

        const auto regionStart = juce::jmax ((juce::int64) 0, result.getInMarker());
        const auto regionEnd = result.getOutMarker() == -1 ? reader->lengthInSamples : result.getOutMarker();

        for (auto beat : BeatDetector::findBeats (*reader, { regionStart, regionEnd }, sensitivity))
            result.addLoopPoint (beat, LoopInfo::automatic);

        return result;
    }
}
