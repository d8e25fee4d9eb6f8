#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "engine/utilities/ThreadPoolJobWithProgress.h"

#include <memory>

namespace quellmark::engine
{

//==============================================================================
/**
    Lists the engine's running background jobs with their names and progress, and
    owns the pool of worker threads they run on.

    Every user of background jobs first registers a job with addJob and then gives
    it to `pool`. The user interface polls getTotalProgress and getJobInfo and may
    ask a job to stop with stopJob; listeners hear about jobs coming and going on
    the message thread.
*/
class BackgroundJobManager  : private juce::AsyncUpdater,
                              private juce::Timer
{
    // Declared first: `pool` refers to it.
    std::unique_ptr<juce::ThreadPool> ownedPool;

public:
    /** How long the destructor waits for running jobs; the engine passes its
        behaviour's first job stop timeout. */
    explicit BackgroundJobManager (int stopTimeoutMs = defaultStopTimeoutMs);

    /** Stops the pool's jobs, waiting up to the stop timeout. A job still running
        after that keeps the pool and the job list alive: they are left behind (with
        a log line) rather than freed under it. */
    ~BackgroundJobManager() override;

    //==============================================================================
    struct JobInfo
    {
        juce::String name;
        float progress = 0.0f;
        int jobID = -1;
        bool canCancel = false;
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void backgroundJobsChanged() = 0;
    };

    void addListener (Listener*);
    void removeListener (Listener*);

    //==============================================================================
    /** Lists a job; then give it to `pool`. */
    void addJob (ThreadPoolJobWithProgress*);

    /** Takes every entry of a job off the list; jobs leave by themselves when they
        are destroyed. */
    void removeJob (ThreadPoolJobWithProgress*);

    int getNumJobs() const;

    /** A copy of one entry; an index out of range gives an empty JobInfo (id -1). */
    JobInfo getJobInfo (int index) const;

    /** The averaged progress of all listed jobs, 1.0 when there are none. */
    float getTotalProgress() const noexcept     { return totalProgress; }

    /** Asks every job with this id to stop. */
    void stopJob (int jobID);

    //==============================================================================
    /** The pool of 8 worker threads named "Pool" that background jobs run on. */
    juce::ThreadPool& pool;

    static constexpr int numPoolThreads = 8;
    static constexpr int timerIntervalMs = 40;
    static constexpr int defaultStopTimeoutMs = 30000;

private:
    const int stopTimeoutMs;
    std::shared_ptr<BackgroundJobList> jobList;
    juce::Array<Listener*> listeners;
    std::atomic<float> totalProgress { 1.0f };

    friend class BackgroundJobList;
    friend class ThreadPoolJobWithProgress;

    static void unregisterJob (ThreadPoolJobWithProgress&);

    void handleAsyncUpdate() override;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundJobManager)
};

} // namespace quellmark::engine
