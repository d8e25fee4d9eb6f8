#include "engine/model/clips/AudioClipBase.h"

#include "engine/utilities/Engine.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/utilities/AudioFadeCurve.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/UIBehaviour.h"
#include "engine/model/tracks/ClipTrack.h"

namespace quellmark::engine
{
    void AudioClipBase::setFadeIn (TimeDuration in)     { writeFade (fadeIn, fadeOut, in); }
    void AudioClipBase::setFadeOut (TimeDuration out)   { writeFade (fadeOut, fadeIn, out); }

    void AudioClipBase::writeFade (juce::CachedValue<TimeDuration>& fade, juce::CachedValue<TimeDuration>& otherFade,
                                   TimeDuration requested)
    {
        const auto length = getPosition().getLength();
        const auto d = requested < TimeDuration() ? TimeDuration() : juce::jmin (requested, length);
        const auto other = otherFade.get();

        if (other + d > length)
        {
            // Both are scaled, so the fades meet exactly instead of one swallowing the other.
            const auto k = length / (other + d);
            fade = d * k;
            otherFade = other * k;
        }
        else if (d != fade.get())
        {
            fade = d;
        }
    }

    void AudioClipBase::runPendingCrossfadeUpdates() const
    {
        // Only the message thread may change the model; other readers take what is there.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            asyncFunctionCaller.runIfPending (1);
            asyncFunctionCaller.runIfPending (0);
        }
    }

    TimeDuration AudioClipBase::getFadeIn() const       { return getFade (true); }
    TimeDuration AudioClipBase::getFadeOut() const      { return getFade (false); }

    TimeDuration AudioClipBase::getFade (bool isFadeIn) const
    {
        runPendingCrossfadeUpdates();

        if (autoCrossfade.get() && getOverlappingClip (isFadeIn ? ClipDirection::previous : ClipDirection::next) != nullptr)
            return isFadeIn ? autoFadeIn : autoFadeOut;

        const auto length = getPosition().getLength();
        const auto in = fadeIn.get();
        const auto out = fadeOut.get();
        const auto fade = isFadeIn ? in : out;

        // The clip may have been shortened since the fades were written.
        if (in + out > length)
            return length * (fade / (in + out));

        return fade;
    }

    AudioClipBase* AudioClipBase::getOverlappingClip (ClipDirection direction) const
    {
        auto* owner = getParent();

        if (owner == nullptr)
            return nullptr;

        const auto& clips = owner->getClips();
        const int index = clips.indexOf (const_cast<AudioClipBase*> (this));

        if (index < 0)
            return nullptr;

        const auto range = getPosition().time;
        const auto margin = TimeDuration::fromUnits (0.001);

        if (direction == ClipDirection::next)
        {
            for (int i = index + 1; i < clips.size(); ++i)
            {
                if (auto* candidate = dynamic_cast<AudioClipBase*> (clips.getUnchecked (i)))
                {
                    const auto other = candidate->getPosition().time;

                    // A clip lying wholly inside this one doesn't crossfade with it.
                    if (range.contains (other.getStart() + margin) && ! range.contains (other.getEnd()))
                        return candidate;
                }
            }
        }
        else if (direction == ClipDirection::previous)
        {
            for (int i = index; --i >= 0;)
            {
                if (auto* candidate = dynamic_cast<AudioClipBase*> (clips.getUnchecked (i)))
                {
                    const auto other = candidate->getPosition().time;

                    if (range.contains (other.getEnd() - margin) && ! range.contains (other.getStart()))
                        return candidate;
                }
            }
        }

        return nullptr;
    }

    void AudioClipBase::updateAutoCrossfades (bool updateOthers)
    {
        auto* previous = getOverlappingClip (ClipDirection::previous);
        auto* next = getOverlappingClip (ClipDirection::next);

        if (updateOthers)
        {
            if (previous != nullptr)
                previous->updateAutoCrossfades (false);

            if (next != nullptr)
                next->updateAutoCrossfades (false);
        }

        if (! autoCrossfade.get())
            return;

        const auto position = getPosition().time;
        autoFadeIn = previous != nullptr ? previous->getPosition().getEnd() - position.getStart() : fadeIn.get();
        autoFadeOut = next != nullptr ? position.getEnd() - next->getPosition().getStart() : fadeOut.get();

        shrinkFadesToFit();
    }

    void AudioClipBase::shrinkFadesToFit()
    {
        const auto length = getPosition().getLength();

        if (const auto total = fadeIn.get() + fadeOut.get(); total > length)
        {
            const auto k = length / total;
            const auto in = fadeIn.get();
            const auto out = fadeOut.get();
            fadeIn = in * k;
            fadeOut = out * k;
        }

        if (const auto total = autoFadeIn + autoFadeOut; total > length)
        {
            const auto k = length / total;
            autoFadeIn = autoFadeIn * k;
            autoFadeOut = autoFadeOut * k;
        }
    }

    void AudioClipBase::raiseShortFades()
    {
        const auto minimum = TimeDuration::fromUnits (0.005);

        if (fadeIn.get() < minimum)
            setFadeIn (minimum);

        if (fadeOut.get() < minimum)
            setFadeOut (minimum);
    }

    void AudioClipBase::copyFadeToAutomation (bool useFadeIn)
    {
        auto& ui = edit.engine.getUIBehaviour();
        const auto position = getPosition().time;

        const TimeRange range = useFadeIn ? TimeRange (position.getStart(), position.getStart() + getFadeIn())
                                          : TimeRange (position.getEnd() - getFadeOut(), position.getEnd());

        if (range.getEnd() <= range.getStart())
        {
            ui.showWarningMessage (TRANS ("Could not create automation.") + "\r\n\r\n"
                                     + TRANS ("No fade found for this clip"));
            return;
        }

        auto* track = dynamic_cast<AudioTrack*> (getTrack());

        if (track == nullptr)
            return;

        auto* volumePlugin = track->getVolumePlugin();

        if (volumePlugin == nullptr || volumePlugin->volParam == nullptr)
        {
            ui.showWarningMessage (TRANS ("Could not create automation.") + "\r\n\r\n"
                                     + TRANS ("No volume plguin was found for this track, please insert one and try again"));
            return;
        }

        auto& volumeParam = *volumePlugin->volParam;
        auto& volumeCurve = volumeParam.getCurve();

        if (volumeCurve.countPointsInRegion (range) > 0
             && ! ui.showOkCancelAlertBox (TRANS ("Overwrite Existing Automation?"),
                                          TRANS ("There is already automation in this region, applying the curve will overwrite it. Is this OK?")))
            return;

        AutomationCurve fade;
        fade.setOwnerParameter (&volumeParam);

        const int fadeType = useFadeIn ? fadeInType.get() : fadeOutType.get();
        const auto levelTime = useFadeIn ? range.getEnd() : range.getStart();

        // A curve without points holds the parameter where it stands.
        const float fadeLevel = volumeCurve.getNumPoints() > 0 ? volumeCurve.getValueAt (levelTime)
                                                           : volumeParam.getCurrentValue();
        const auto length = range.getLength();

        if (fadeType == AudioFadeCurve::convex || fadeType == AudioFadeCurve::concave || fadeType == AudioFadeCurve::sCurve)
        {
            for (int i = 0; i < 10; ++i)
            {
                const double x = i / 9.0;
                const auto alpha = (float) (useFadeIn ? x : 1.0 - x);
                fade.addPoint (TimePosition() + length * x,
                               fadeLevel * AudioFadeCurve::alphaToGain (alpha, (AudioFadeCurve::Type) fadeType), 0.0f);
            }
        }
        else if (useFadeIn)
        {
            fade.addPoint (TimePosition(), 0.0f, 0.0f);
            fade.addPoint (TimePosition() + length, fadeLevel, 0.0f);
        }
        else
        {
            fade.addPoint (TimePosition(), fadeLevel, 0.0f);
            fade.addPoint (TimePosition() + length, 0.0f, 0.0f);
        }

        volumeCurve.mergeOtherCurve (fade, range, TimePosition());

        if (useFadeIn)
        {
            if (volumeCurve.countPointsInRegion ({ TimePosition(), range.getStart() + length * 0.09 }) == 2)
                volumeCurve.removePoint (0);

            setFadeIn ({});
        }
        else
        {
            setFadeOut ({});
        }

        track->setShownAutomationParameter (&volumeParam);
    }
}
