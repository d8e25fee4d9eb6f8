#include "engine/audio_files/AudioProxyGenerator.h"

#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/utilities/BackgroundJobManager.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int stopJobTimeoutMs = 10000;
    }

    //==============================================================================
    AudioProxyGenerator::GeneratorJob::GeneratorJob (const AudioFile& proxyFile)
        : ThreadPoolJobWithProgress ("proxy"), proxy (proxyFile)
    {
    }

    AudioProxyGenerator::GeneratorJob::~GeneratorJob()
    {
        leaveJobManager();

        auto& manager = proxy.engine.getAudioFileManager();

        // A job deleted before it ran (stopped while queued) must not stay listed.
        manager.getProxyGenerator().removeJob (*this);

        // Lets the cache open the new file at once. Done on this thread rather than
        // waiting for the message thread, which may itself be waiting for this job.
        manager.validateFile (proxy, false);
    }

    juce::ThreadPoolJob::JobStatus AudioProxyGenerator::GeneratorJob::runJob()
    {
        const juce::ScopedNoDenormals noDenormals;

        proxy.deleteFile();

        if (render())
            proxy.engine.getAudioFileManager().checkFileForChangesAsync (proxy);
        else
            proxy.deleteFile();

        progress = 1.0f;
        proxy.engine.getAudioFileManager().getProxyGenerator().removeJob (*this);
        return jobHasFinished;
    }

    //==============================================================================
    AudioProxyGenerator::AudioProxyGenerator (Engine& e) : engine (e) {}

    AudioProxyGenerator::~AudioProxyGenerator()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (jobListLock);
        activeJobs.clear();
    }

    void AudioProxyGenerator::beginJob (std::unique_ptr<GeneratorJob> job)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        jassert (job != nullptr);

        if (job == nullptr)
            return;

        if (job->proxy.getFile().existsAsFile())
        {
            if (job->proxy.getHash() != 0 && job->proxy.getSampleRate() > 0)
                return;

            job->proxy.deleteFile();
        }

        const juce::ScopedLock sl (jobListLock);

        if (findJob (job->proxy) != nullptr)
            return;

        auto& jobManager = engine.getBackgroundJobManager();
        auto* started = job.release();
        activeJobs.add (started);
        jobManager.addJob (started);
        jobManager.pool.addJob (started, true);
    }

    bool AudioProxyGenerator::hasJobFor (const AudioFile& proxy) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (jobListLock);
        return findJob (proxy) != nullptr;
    }

    float AudioProxyGenerator::getJobProgress (const AudioFile& proxy) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const juce::ScopedLock sl (jobListLock);

        if (auto* job = findJob (proxy))
            return job->getCurrentTaskProgress();

        return 1.0f;
    }

    void AudioProxyGenerator::deleteProxy (const AudioFile& proxy)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        GeneratorJob* job = nullptr;

        {
            const juce::ScopedLock sl (jobListLock);
            job = findJob (proxy);

            if (job != nullptr)
                activeJobs.removeAllInstancesOf (job);
        }

        // The pool only compares the pointer with its own list, so a job that ended
        // in the meantime is simply not found.
        if (job != nullptr)
            engine.getBackgroundJobManager().pool.removeJob (job, true, stopJobTimeoutMs);

        proxy.deleteFile();
    }

    AudioProxyGenerator::GeneratorJob* AudioProxyGenerator::findJob (const AudioFile& proxy) const
    {
        for (auto* job : activeJobs)
            if (job->proxy.getHash() == proxy.getHash())
                return job;

        return nullptr;
    }

    void AudioProxyGenerator::removeJob (GeneratorJob& job)
    {
        const juce::ScopedLock sl (jobListLock);
        activeJobs.removeAllInstancesOf (&job);
    }
}
