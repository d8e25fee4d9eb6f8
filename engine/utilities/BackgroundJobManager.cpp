#include "engine/utilities/BackgroundJobManager.h"

namespace quellmark::engine
{

//==============================================================================
/**
    The manager's list of jobs and its lock. Registered jobs share it with the
    manager, so a job that is still running when the manager goes away can take
    itself off the list later without touching the dead manager.
*/
class BackgroundJobList
{
public:
    struct Entry
    {
        ThreadPoolJobWithProgress* job = nullptr;
        juce::String name;
        float progress = 0.0f;
        int jobID = 0;
        bool canCancel = false;
    };

    explicit BackgroundJobList (BackgroundJobManager& m) : manager (&m) {}

    void remove (ThreadPoolJobWithProgress& job)
    {
        const juce::ScopedLock sl (lock);

        // OwnedArray::remove shrinks its storage once it is less than half full.
        for (int i = entries.size(); --i >= 0;)
            if (entries.getUnchecked (i)->job == &job)
                entries.remove (i);

        if (manager != nullptr)
            manager->triggerAsyncUpdate();
    }

    /** Called by the manager's destructor: from now on nothing reaches it. */
    void detachManager()
    {
        const juce::ScopedLock sl (lock);
        manager = nullptr;
    }

    juce::CriticalSection lock;
    juce::OwnedArray<Entry> entries;
    int lastJobID = 0;

private:
    BackgroundJobManager* manager;
};

//==============================================================================
BackgroundJobManager::BackgroundJobManager (int stopTimeout)
    : ownedPool (std::make_unique<juce::ThreadPool> (numPoolThreads)),
      pool (*ownedPool),
      stopTimeoutMs (stopTimeout),
      jobList (std::make_shared<BackgroundJobList> (*this))
{
}

BackgroundJobManager::~BackgroundJobManager()
{
    jobList->detachManager();
    cancelPendingUpdate();
    stopTimer();

    if (! pool.removeAllJobs (true, stopTimeoutMs))
    {
        // A job that ignores the request to stop is still running on a pool thread
        // and uses the pool. Freeing the pool would stop its thread under it, so
        // the pool is left behind; the job list lives on with the jobs that share it.
        juce::Logger::writeToLog ("Background jobs still running at shutdown; leaving their thread pool behind");
        ownedPool.release();
    }
}

//==============================================================================
void BackgroundJobManager::addListener (Listener* l)       { listeners.addIfNotAlreadyThere (l); }
void BackgroundJobManager::removeListener (Listener* l)    { listeners.removeFirstMatchingValue (l); }

void BackgroundJobManager::addJob (ThreadPoolJobWithProgress* job)
{
    jassert (job != nullptr);

    if (job == nullptr)
        return;

    std::atomic_store (&job->jobList, jobList);

    {
        const juce::ScopedLock sl (jobList->lock);

        auto* entry = jobList->entries.add (std::make_unique<BackgroundJobList::Entry>());
        entry->job = job;
        entry->name = job->getJobName();
        entry->progress = job->getCurrentTaskProgress();
        entry->jobID = jobList->lastJobID = (jobList->lastJobID + 1) & 0xffffff;
        entry->canCancel = job->canCancel();

        triggerAsyncUpdate();
        startTimer (timerIntervalMs);
    }

    triggerAsyncUpdate();
}

void BackgroundJobManager::unregisterJob (ThreadPoolJobWithProgress& job)
{
    if (auto list = std::atomic_exchange (&job.jobList, std::shared_ptr<BackgroundJobList>()))
        list->remove (job);
}

void BackgroundJobManager::removeJob (ThreadPoolJobWithProgress* job)
{
    if (job == nullptr)
        return;

    // The job forgets this manager's list, so that its destructor doesn't look for it again.
    auto ours = jobList;
    std::atomic_compare_exchange_strong (&job->jobList, &ours, std::shared_ptr<BackgroundJobList>());
    jobList->remove (*job);
}

int BackgroundJobManager::getNumJobs() const
{
    const juce::ScopedLock sl (jobList->lock);
    return jobList->entries.size();
}

BackgroundJobManager::JobInfo BackgroundJobManager::getJobInfo (int index) const
{
    const juce::ScopedLock sl (jobList->lock);

    if (auto* entry = jobList->entries[index])
        return { entry->name, entry->progress, entry->jobID, entry->canCancel };

    return {};
}

void BackgroundJobManager::stopJob (int jobID)
{
    const juce::ScopedLock sl (jobList->lock);

    for (auto* entry : jobList->entries)
        if (entry->jobID == jobID && entry->job != nullptr)
            entry->job->signalJobShouldExit();
}

//==============================================================================
void BackgroundJobManager::handleAsyncUpdate()
{
    // A listener may remove itself or others while being called.
    auto toCall = listeners;

    for (auto* l : toCall)
        if (listeners.contains (l))
            l->backgroundJobsChanged();
}

void BackgroundJobManager::timerCallback()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        if (app->isInitialising())
            return;

    float sum = 0.0f;
    int count = 0;

    {
        const juce::ScopedLock sl (jobList->lock);

        for (int i = jobList->entries.size(); --i >= 0;)
        {
            auto* entry = jobList->entries.getUnchecked (i);
            entry->progress = entry->job->getCurrentTaskProgress();
            sum += entry->progress;
            ++count;
        }
    }

    auto average = count > 0 ? sum / (float) count : 1.0f;
    auto total = totalProgress.load();

    if (average > total)
        total += (average - total) * 0.5f;
    else
        total = average;

    totalProgress = total;

    if (total >= 1.0f)
        stopTimer();
}

} // namespace quellmark::engine
