#include "engine/model/clips/WaveAudioClip.h"

#include "engine/model/clips/ReverseRenderJob.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/clips/WarpTimeRenderJob.h"
#include "engine/utilities/Engine.h"

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    WaveAudioClip::WaveAudioClip (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
        : AudioClipBase (v, id, Type::wave, owner)
    {
    }

    WaveAudioClip::~WaveAudioClip()
    {
        notifyListenersOfDeletion();
    }

    juce::String WaveAudioClip::getSelectableDescription()
    {
        return TRANS ("Audio Clip") + " - \"" + getName() + "\"";
    }

    juce::int64 WaveAudioClip::getContentHash() const
    {
        auto hash = AudioFile (edit.engine, getOriginalSourceFile()).getHash()
                      ^ (isReversed.get() ? (juce::int64) 768 : 0);

        if (warpTime.get())
            if (auto wtm = const_cast<WaveAudioClip*> (this)->getWarpTimeManager())
                hash ^= wtm->getHash();

        return hash;
    }

    bool WaveAudioClip::wantsRenderedSource() const
    {
        if (getStretchMode() == TimeStretcher::melodyne)
            return false;

        const bool warps = warpTime.get() && proxyAllowed.get() && ! edit.hasRole (Edit::roleNoClipEffectRenders);

        if (! (isReversed.get() || warps))
            return false;

        return AudioFile (edit.engine, getOriginalSourceFile()).getInfo().sampleRate > 0.0;
    }

    RenderManager::Job::Ptr WaveAudioClip::createSourceRenderJob (const AudioFile& target)
    {
        auto& rm = edit.engine.getRenderManager();
        RenderManager::Job::Ptr job;

        if (isReversed.get())
        {
            job = RenderManager::getOrCreateRenderJob (edit.engine, target, getOriginalSourceFile());
            job->setJobName (TRANS ("Reversing") + ": " + getName());
        }
        else if (warpTime.get())
        {
            job = rm.findOrCreateJob ([&target] (RenderManager::Job& j) { return j.destination.getHash() == target.getHash(); },
                                      [this, &target] { return RenderManager::Job::Ptr (new WarpTimeRenderJob (*this, getOriginalSourceFile(), target)); });
            job->setJobName (TRANS ("Warping") + ": " + getName());
        }

        // The caller holds one user of the job.
        if (job != nullptr)
            job->incReferenceCount();

        return job;
    }

    juce::String WaveAudioClip::getRenderStatusText()
    {
        auto* job = getRenderJob();

        if (job == nullptr || getPlayedAudioFile().getInfo().sampleRate > 0.0)
            return {};

        const auto label = warpTime.get() ? TRANS ("Warping") : TRANS ("Reversing");
        const auto progress = job->getCurrentTaskProgress();

        if (progress < 0.0f)
            return label + "...";

        return label + ": " + juce::String (juce::roundToInt (progress * 100.0f)) + "%";
    }

    juce::Array<ProjectItemID> WaveAudioClip::listTakeItems() const
    {
        juce::Array<ProjectItemID> ids;

        for (auto take : state.getChildWithName (IDs::TAKES))
            if (take.hasType (IDs::TAKE) && take.hasProperty (IDs::source))
                ids.add (ProjectItemID::fromString (take[IDs::source].toString()));

        return ids;
    }

    void WaveAudioClip::sourceMediaChanged()
    {
        AudioClipBase::sourceMediaChanged();

        // A new source is worth a new render even if the last one failed.
        lastRenderJobFailed = false;

        if (isInitialised && wantsRenderedSource())
            updateSourceFile();
    }

    void WaveAudioClip::fillLoopInfoDefaults()
    {
        fillLoopInfoTimeSignature();

        if (loopInfo.getNumBeats() == 0.0)
        {
            const auto info = AudioFile (edit.engine, getCurrentSourceFile()).getInfo();

            if (info.sampleRate > 0.0)
                loopInfo.setDoubleProperty (IDs::numBeats, edit.getTempoSequence().getBpmAt (getPosition().getStart()) / 60.0
                                                              * (double) info.lengthInSamples / info.sampleRate);
        }
    }
}
