#include "engine/model/clips/AudioClipBase.h"

#include "engine/audio_files/AudioFile.h"
#include "engine/utilities/Engine.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/model/clips/AudioSegmentList.h"
#include "engine/model/clips/ProxyGeneratorJob.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioProxyGenerator.h"
#include "engine/playback/TransportControl.h"
#include "engine/utilities/TemporaryFileManager.h"

namespace quellmark::engine
{
    void AudioClipBase::updateSourceFile()
    {
        CRASH_TRACER

        if (! isInitialised)
            return;

        const auto file = RenderManager::getRenderFileForHash (edit.engine, edit.getTempDirectory (true), getContentHash());
        setCurrentSourceFile (file.getFile());

        if (renderJob != nullptr && (renderJob->destination != file || renderJob->hasFinished()))
            releaseRenderJob();

        const bool readable = file.getFile().existsAsFile() && file.getInfo().sampleRate > 0.0;

        if (readable)
        {
            releaseRenderJob();
            return;
        }

        if (renderJob == nullptr && ! file.getFile().existsAsFile())
        {
            if (auto job = createSourceRenderJob (file))
            {
                // createSourceRenderJob gave us one user of the job; the pointer keeps it.
                renderJob = job.get();
                renderJob->addListener (this);
            }
        }
    }

    void AudioClipBase::releaseRenderJob()
    {
        if (auto* job = std::exchange (renderJob, nullptr))
        {
            job->removeListener (this);
            job->removeUser();
        }
    }

    void AudioClipBase::cancelCurrentRender()
    {
        if (auto* job = renderJob)
        {
            job->removeListener (this);
            job->cancelJob();
            releaseRenderJob();
        }
    }

    void AudioClipBase::jobFinished (RenderManager::Job& job, bool completedOk)
    {
        if (&job != renderJob)
            return;

        lastRenderJobFailed = ! completedOk;
        releaseRenderJob();
        onSourceRenderDone();
    }

    void AudioClipBase::timerCallback()
    {
        if (edit.isStillLoading() || edit.getTransport().playbackRebuildHoldCount.load() > 0)
            return;

        if (! lastRenderJobFailed && wantsRenderedSource())
        {
            // Drops a job for an outdated file and starts the one for the current hash.
            updateSourceFile();

            // Checks again while a render runs or its file can't be read yet.
            if (renderJob != nullptr || ! getCurrentSourceFile().existsAsFile())
                return;

            if (const auto played = getPlayedAudioFile(); played.getHash() == 0 || played.getLength() <= 0.0)
            {
                startTimer (600);
                return;
            }
        }

        stopTimer();

        if (! proxyAllowed.get() || edit.hasRole (Edit::roleNoClipEffectRenders))
            return;

        const bool needsClipProxy = requiresProxy();
        const auto source = getPlayedAudioFile();
        const auto proxy = getPlaybackProxyFile();
        const bool hashChanged = proxy != lastProxy;

        if (! hashChanged && proxy.getFile().existsAsFile())
            return;

        if (hashChanged && lastProxy != source && lastProxy.getHash() != 0
             && lastProxy.getFile().isAChildOf (edit.getTempDirectory (false))
             && ! edit.areAnyClipsUsingFile (lastProxy))
            edit.engine.getAudioFileManager().getProxyGenerator().deleteProxy (lastProxy);

        lastProxy = proxy;

        if (needsClipProxy || proxy != source)
            edit.engine.getAudioFileManager().getProxyGenerator()
                .beginJob (std::make_unique<ProxyGeneratorJob> (source, proxy, *this, needsClipProxy));

        if (hashChanged || proxy.getFile().existsAsFile())
        {
            Selectable::changed();
            edit.restartPlayback();
        }
    }

    bool AudioClipBase::requiresProxy() const
    {
        if (! proxyAllowed.get())
            return false;

        if (autoTempo.get() || autoPitch.get() || pitchChange.get() != 0.0f)
            return true;

        const int mode = elastiqueMode.get();
        return mode == TimeStretcher::melodyne
                || (mode != TimeStretcher::disabled && std::abs (getSpeedRatio() - 1.0) > 0.00001);
    }

    AudioFile AudioClipBase::getPlaybackProxyFile()
    {
        const auto source = getPlayedAudioFile();

        if (! proxyAllowed.get() || edit.hasRole (Edit::roleNoClipEffectRenders) || source.getHash() == 0)
            return source;

        if (requiresProxy())
            return TemporaryFileManager::getFileForClipRender (*this, "clip_", (juce::uint64) computeProxyHash());

        if (source.getInfo().needsCachedProxy)
            return TemporaryFileManager::getFileForCachedRender (edit, "proxy_", (juce::uint64) getContentHash());

        return source;
    }

    juce::int64 AudioClipBase::computeProxyHash()
    {
        // Wrapping 64-bit arithmetic: the values only have to differ, not to mean anything.
        const auto toInt = [] (double v) { return (juce::uint64) (juce::int64) v; };
        const auto pos = getPosition();

        juce::uint64 h = (juce::uint64) getContentHash() ^ (toInt (pitchChange.get() * 199.0) * (juce::uint64) 7342847);
        h ^= toInt (getSpeedRatio() * 877.0);
        h ^= (juce::uint64) (juce::int64) elastiqueMode.get();
        h ^= toInt (pos.getLength().inUnits() * 10005.0);
        h ^= toInt (pos.getOffset().inUnits() * 9997.0);
        h ^= toInt (getLoopStart().inUnits() * 8971.0);
        h ^= toInt (getLoopLength().inUnits() * 7733.0);
        h ^= (juce::uint64) elastiqueOptions.get().toString().hashCode64();

        if (! autoTempo.get() && ! autoPitch.get() && std::abs (getSpeedRatio() - 1.0) <= 0.00001
             && pitchChange.get() == 0.0f)
            return (juce::int64) h;

        int i = 0;

        for (auto& s : getCachedSegmentList().getSegments())
        {
            juce::uint64 v = s.followedBySilence ? 1234u : 5432u;
            v ^= toInt ((double) (s.transpose * 117.0f));
            v ^= toInt ((double) (s.stretchRatio * 1003.0f));
            v ^= (juce::uint64) (s.lengthSample * 127);
            v ^= (juce::uint64) s.startSample;
            h ^= toInt ((double) (juce::int64) v * (i + 0.1));
            ++i;
        }

        return (juce::int64) h;
    }

    const AudioSegmentList& AudioClipBase::getCachedSegmentList()
    {
        JUCE_ASSERT_MESSAGE_THREAD

        const auto source = getCurrentSourceFile();

        if (cachedSegmentList == nullptr || source != cachedSegmentListSource)
        {
            // Building may add the pattern generator's tree, which drops the list being replaced.
            auto list = std::make_unique<AudioSegmentList> (*this, false, false);
            cachedSegmentList = std::move (list);
            cachedSegmentListSource = source;
        }

        return *cachedSegmentList;
    }

    void AudioClipBase::dropCachedSegmentList() noexcept
    {
        cachedSegmentList.reset();
    }

    void AudioClipBase::checkProxyReady()
    {
        if (! proxyAllowed.get() || edit.hasRole (Edit::roleNoClipEffectRenders))
            return;

        if (isTimerRunning())
        {
            startTimer (1);
            return;
        }

        const auto playback = getPlaybackProxyFile();

        if (playback.getHash() == 0)
            return;

        if (! lastRenderJobFailed && wantsRenderedSource())
            if (const auto played = getPlayedAudioFile(); played.getHash() == 0 || played.getLength() <= 0.0)
                startTimer (600);

        if ((requiresProxy() || getPlayedAudioFile().getInfo().needsCachedProxy) && playback.getLength() <= 0.0)
            startTimer (600);
    }

    void AudioClipBase::setProxyAllowed (bool shouldUse)
    {
        proxyAllowed = shouldUse;
        stopTimer();
    }
}
