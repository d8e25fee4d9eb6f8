#include "engine/model/clips/effects/StepVolumeEffect.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/effects/AudioNodeRenderJob.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/model/clips/effects/FadeInOutEffect.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/playback/graph/TimedMutingAudioNode.h"
#include "engine/playback/graph/WaveAudioNode.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"

#include <cmath>
#include <limits>

namespace quellmark::engine
{
    namespace
    {
        constexpr juce::int64 stepBlockSize = 1024;
    }

    StepVolumeEffect::StepVolumeEffect (const juce::ValueTree& v, ClipEffects& owner)
        : ClipEffect (v, owner)
    {
        auto* um = &edit.getUndoManager();
        noteLength.referTo (state, IDs::noteLength, um, BeatDuration::fromUnits (0.25));
        crossfadeLength.referTo (state, IDs::crossfadeLength, um, 0.01);
        pattern.referTo (state, IDs::pattern, um);

        // A new effect starts with its defaults written out and every second step on; a
        // loading edit keeps what it stored.
        if ((! state.hasProperty (IDs::noteLength) || ! state.hasProperty (IDs::crossfadeLength))
             && ! edit.isStillLoading())
        {
            noteLength = noteLength.get();
            crossfadeLength = crossfadeLength.get();
            getStepBits().setEveryNthStep (2);
        }
    }

    StepVolumeEffect::~StepVolumeEffect()
    {
        notifyListenersOfDeletion();
    }

    int StepVolumeEffect::countSteps() const
    {
        const double stepBeats = noteLength.get().inUnits();
        const double speedRatio = clipEffects.getUsedRange().speedRatio;

        if (! (stepBeats > 0.0) || ! (speedRatio > 0.0))
            return 0;

        auto& clip = getClip();
        const auto position = clip.getPosition();
        const auto a = position.getStartOfSource();
        const auto b = a + TimeDuration::fromUnits (clip.getSourceSeconds() / speedRatio);

        auto& tempo = edit.getTempoSequence();
        const double beats = (tempo.toBeats (b) - tempo.toBeats (a)).inUnits();
        const double steps = std::ceil (beats / stepBeats);

        return steps > 0.0 ? (int) juce::jmin (steps, (double) std::numeric_limits<int>::max()) : 0;
    }

    ClipEffect::ClipEffectRenderJob::Ptr StepVolumeEffect::createRenderJob (const AudioFile& source, double sourceLength)
    {
        const auto& used = clipEffects.getUsedRange();
        const double crossfade = crossfadeLength.get();
        const double stepBeats = noteLength.get().inUnits();

        auto& clip = getClip();
        const auto position = clip.getPosition();
        const double clipStart = position.getStart().inUnits();
        auto& tempo = edit.getTempoSequence();

        struct Span { double start, end; };
        juce::Array<Span> audible;

        // A step length of 0 or less has no steps: everything is silenced.
        if (stepBeats > 0.0)
        {
            const auto u = tempo.toBeats (position.getStart() + TimeDuration::fromUnits (used.rangeStart));
            const double numSteps = std::ceil ((tempo.toBeats (position.getEnd()) - u).inUnits() / stepBeats);
            const auto bits = getStepBits().readSteps();
            const int highest = bits.getHighestBit();

            auto timeOfStep = [&] (int step)
            {
                return tempo.toTime (u + BeatDuration::fromUnits (step * stepBeats)).inUnits() - clipStart;
            };

            for (int i = 0; i <= highest && i <= numSteps; ++i)
                if (bits[i])
                    audible.add ({ timeOfStep (i) - crossfade / 2.0, timeOfStep (i + 1) + crossfade / 2.0 });
        }

        // Ranges that touch or overlap become one, from the back so that a merged range is
        // compared with the one before it in turn.
        for (int i = audible.size() - 2; i >= 0; --i)
        {
            auto& current = audible.getReference (i);
            const auto next = audible.getReference (i + 1);

            if (current.end >= next.start)
            {
                current = { juce::jmin (current.start, next.end), next.end };
                audible.remove (i + 1);
            }
        }

        juce::Array<TimeRange> audibleTimes, muteTimes;

        for (const auto& span : audible)
            audibleTimes.add ({ TimePosition::fromUnits (span.start * used.speedRatio),
                                TimePosition::fromUnits (span.end * used.speedRatio) });

        const auto forever = TimePosition::fromUnits (std::numeric_limits<double>::max());

        if (audibleTimes.isEmpty())
        {
            muteTimes.add ({ TimePosition(), forever });
        }
        else
        {
            const auto firstStart = audibleTimes.getFirst().getStart();
            muteTimes.add ({ juce::jmin (TimePosition(), firstStart), firstStart });

            for (int i = 0; i < audibleTimes.size() - 1; ++i)
                muteTimes.add ({ audibleTimes.getReference (i).getEnd(), audibleTimes.getReference (i + 1).getStart() });

            muteTimes.add ({ audibleTimes.getLast().getEnd(), forever });
        }

        std::unique_ptr<AudioNode> node = std::make_unique<WaveAudioNode> (source, TimeRange (TimePosition(), TimePosition::fromUnits (sourceLength)),
                                                                           TimeDuration(), TimeRange(), 1.0f, 1.0,
                                                                           juce::AudioChannelSet::stereo());
        node = wrapWithMuting (std::move (node), muteTimes, audibleTimes, TimeDuration::fromUnits (crossfade));

        return new AudioNodeRenderJob (edit.engine, getOutputFile(), source, stepBlockSize, std::move (node), 0.0);
    }

    juce::int64 StepVolumeEffect::getOwnSettingsHash() const
    {
        return FadeInOutEffect::hashStateAndUsedRange (state, clipEffects.getUsedRange());
    }

    void StepVolumeEffect::showProperties (SelectionManager& sm)
    {
        sm.select (this);
    }

    juce::String StepVolumeEffect::getSelectableDescription()
    {
        return TRANS ("Step Volume Effect Editor");
    }

    //==============================================================================
    StepVolumeEffect::StepBits::StepBits (StepVolumeEffect& e)
        : effect (e), state (e.state)
    {
    }

    bool StepVolumeEffect::StepBits::isStepOn (int step) const
    {
        const auto bits = readSteps();
        return step >= 0 && step <= bits.getHighestBit() && bits[step];
    }

    void StepVolumeEffect::StepBits::setStep (int step, bool on)
    {
        jassert (step >= 0);

        if (step < 0)
            return;

        auto bits = readSteps();

        if (bits[step] != on)
        {
            bits.setBit (step, on);
            writeSteps (bits);
        }
    }

    juce::BigInteger StepVolumeEffect::StepBits::readSteps() const
    {
        juce::BigInteger bits;
        bits.parseString (state[IDs::pattern].toString(), 2);
        return bits;
    }

    void StepVolumeEffect::StepBits::writeSteps (const juce::BigInteger& bits)
    {
        state.setProperty (IDs::pattern, bits.toString (2), &effect.edit.getUndoManager());
    }

    void StepVolumeEffect::StepBits::clearSteps()
    {
        writeSteps ({});
    }

    void StepVolumeEffect::StepBits::setEveryNthStep (int n)
    {
        jassert (n > 0);

        if (n <= 0)
            return;

        auto bits = readSteps();

        for (int i = effect.countSteps() - 1; i >= 0; --i)
            bits.setBit (i, i % n == 0);

        writeSteps (bits);
    }
}
