#include "engine/model/export/RenderManager.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/model/clips/ReverseRenderJob.h"
#include "engine/utilities/BackgroundJobManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/RunOnMessageThread.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int pendingMessageRetryMs = 50;
        constexpr int cleanUpWaitMs = 10000;
    }

    //==============================================================================
    RenderManager::RenderManager (Engine& e)
        : engine (e)
    {
    }

    RenderManager::~RenderManager()
    {
        // Jobs still held by users after the engine went forget their manager.
        masterReference.clear();
    }

    void RenderManager::cleanUp()
    {
        JUCE_ASSERT_MESSAGE_THREAD

        juce::Array<Job*> running, finished;

        {
            const juce::ScopedLock sl1 (jobListLock);
            const juce::ScopedLock sl2 (finishedLock);
            running = jobs;
            finished = finishedJobs;
        }

        auto& pool = engine.getBackgroundJobManager().pool;

        for (int i = running.size(); --i >= 0;)
            pool.removeJob (running.getUnchecked (i), false, cleanUpWaitMs);

        // Dropping a job's own hold may delete it, which takes it off the lists.
        auto release = [] (const juce::Array<Job*>& list)
        {
            for (int i = list.size(); --i >= 0;)
            {
                auto* job = list.getUnchecked (i);
                job->stopTimer();
                job->releaseSelfReference();
            }
        };

        release (finished);
        release (running);
    }

    RenderManager::Job::Ptr RenderManager::findRunningJob (const AudioFile& dest) const
    {
        const juce::ScopedLock sl (jobListLock);

        for (auto* job : jobs)
            if (job->destination.getHash() == dest.getHash())
                return job;

        return {};
    }

    RenderManager::Job::Ptr RenderManager::getOrCreateRenderJob (Engine& e, const AudioFile& dest, const juce::File& source)
    {
        auto& rm = e.getRenderManager();

        // Held while the new job registers itself, so two callers can't both make one.
        const juce::ScopedLock sl (rm.jobListLock);

        if (auto existing = rm.findRunningJob (dest))
            return existing;

        return new ReverseRenderJob (e, dest, source);
    }

    RenderManager::Job::Ptr RenderManager::findOrCreateJob (const std::function<bool (Job&)>& matches,
                                                            const std::function<Job::Ptr()>& create)
    {
        const juce::ScopedLock sl (jobListLock);

        for (auto* job : jobs)
            if (matches (*job))
                return job;

        return create();
    }

    AudioFile RenderManager::getRenderFileForHash (Engine& e, const juce::File& folder, juce::int64 hash)
    {
        return AudioFile (e, folder.getChildFile ("render_" + juce::String::toHexString (hash) + ".wav"));
    }

    int RenderManager::getNumJobs() const
    {
        const juce::ScopedLock sl1 (jobListLock);
        const juce::ScopedLock sl2 (finishedLock);
        return jobs.size() + finishedJobs.size();
    }

    void RenderManager::addJob (Job& job)
    {
        const juce::ScopedLock sl (jobListLock);
        jobs.addIfNotAlreadyThere (&job);
    }

    void RenderManager::jobCompleted (Job& job)
    {
        const juce::ScopedLock sl1 (jobListLock);
        jobs.removeFirstMatchingValue (&job);

        const juce::ScopedLock sl2 (finishedLock);
        finishedJobs.addIfNotAlreadyThere (&job);
    }

    void RenderManager::removeJob (Job& job)
    {
        const juce::ScopedLock sl1 (jobListLock);
        jobs.removeFirstMatchingValue (&job);

        const juce::ScopedLock sl2 (finishedLock);
        finishedJobs.removeFirstMatchingValue (&job);
    }

    //==============================================================================
    struct RenderManager::Job::UpdateMessage  : public juce::Message
    {
        explicit UpdateMessage (int t) : type (t) {}
        const int type;
    };

    RenderManager::Job::Job (Engine& e, const AudioFile& dest)
        : ThreadPoolJobWithProgress ("Render Job"), engine (e), destination (dest),
          manager (&e.getRenderManager())
    {
        selfReference = this;
        manager->addJob (*this);
        postMessage (new UpdateMessage (started));
    }

    RenderManager::Job::~Job()
    {
        leaveJobManager();
        stopTimer();

        if (auto* rm = manager.get())
            rm->removeJob (*this);
    }

    juce::ThreadPoolJob::JobStatus RenderManager::Job::runJob()
    {
        juce::FloatVectorOperations::disableDenormalisedNumberSupport();

        auto isStopping = [this] { return stopRequested.load() || shouldExit(); };

        auto complete = [&]
        {
            const bool ok = completeRender();

            if (ok && ! isStopping() && destination.getHash() != 0)
                runOnMessageThreadAndWait ([this] { engine.getAudioFileManager().validateFile (destination, true); });

            const juce::ScopedLock sl (completionLock);

            if (! completionSent)
                sendCompletionMessages (ok && ! isStopping());

            progress = 1.0f;
            return jobHasFinished;
        };

        if (! isStarted)
        {
            if (isStopping())
                return complete();

            if (! destination.isNull())
                destination.deleteFile();

            isStarted = true;

            if (! setUpRender())
                return complete();

            return jobNeedsRunningAgain;
        }

        if (isStopping() || renderNextBlock())
            return complete();

        return jobNeedsRunningAgain;
    }

    void RenderManager::Job::cancelJob()
    {
        const juce::ScopedLock sl (completionLock);
        stopRequested = true;
        signalJobShouldExit();

        // A job still waiting in the pool is taken out at once; a running one sees the
        // request after its current block.
        if (manager != nullptr)
            engine.getBackgroundJobManager().pool.removeJob (this, true, 0);

        if (! completionSent)
            sendCompletionMessages (false);
    }

    bool RenderManager::Job::replaceDestinationWith (juce::TemporaryFile& temp)
    {
        const juce::ScopedLock sl (completionLock);

        if (stopRequested || shouldExit() || completionSent || destination.isNull())
            return false;

        engine.getAudioFileManager().releaseFile (destination);
        return temp.overwriteTargetFileWithTemporary();
    }

    void RenderManager::Job::addListener (Listener* l)      { listeners.add (l); }
    void RenderManager::Job::removeListener (Listener* l)   { listeners.remove (l); }

    bool RenderManager::Job::removeUser()
    {
        if (getReferenceCount() == 2 && selfReference != nullptr)
            cancelJob();

        decReferenceCount();
        return false;
    }

    void RenderManager::Job::sendCompletionMessages (bool completedOk)
    {
        if (auto* rm = manager.get())
            rm->jobCompleted (*this);

        completionSent = true;

        // A failed render never leaves a partial or stale file under the destination's name.
        if (! completedOk && ! destination.isNull())
            destination.deleteFile();

        postMessage (new UpdateMessage (completedOk ? finishedOk : failed));
    }

    void RenderManager::Job::handleMessage (const juce::Message& m)
    {
        if (manager == nullptr)
            return;

        const auto type = static_cast<const UpdateMessage&> (m).type;
        auto& bjm = engine.getBackgroundJobManager();

        if (type == started)
        {
            if (! stopRequested && ! completionSent)
            {
                bjm.addJob (this);
                bjm.pool.addJob (this, false);
            }

            listeners.call ([this] (Listener& l) { l.jobStarted (*this); });
            return;
        }

        // The end is delivered only once the pool has let go of the job, since the
        // listeners may drop the last hold on it.
        if (bjm.pool.contains (this))
        {
            const juce::ScopedLock sl (pendingLock);
            pendingMessages.addIfNotAlreadyThere (type);
            startTimer (pendingMessageRetryMs);
            return;
        }

        listeners.call ([this, type] (Listener& l) { l.jobFinished (*this, type == finishedOk); });
        releaseSelfReference();
    }

    void RenderManager::Job::timerCallback()
    {
        stopTimer();

        const juce::ScopedLock sl (pendingLock);

        for (int i = pendingMessages.size(); --i >= 0;)
            postMessage (new UpdateMessage (pendingMessages.getUnchecked (i)));

        pendingMessages.clear();
    }

    void RenderManager::Job::releaseSelfReference()
    {
        // May delete this job: nothing may touch it afterwards.
        selfReference.reset();
    }
}
