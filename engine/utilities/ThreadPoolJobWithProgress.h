#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quellmark::engine
{

class BackgroundJobManager;
class BackgroundJobList;
class BackgroundJobList;

//==============================================================================
/**
    A piece of long work run on the background job manager's pool, listed with its
    name and progress while it exists.

    Register it with BackgroundJobManager::addJob, then give it to the manager's
    pool. getCurrentTaskProgress is called on the message thread while the job runs
    on a pool thread, so it should return a value the job updates atomically.
*/
class ThreadPoolJobWithProgress  : public juce::ThreadPoolJob
{
public:
    explicit ThreadPoolJobWithProgress (const juce::String& name);

    /** Removes the job from its manager's list. */
    ~ThreadPoolJobWithProgress() override;

    /** How far the job has got, from 0 to 1. */
    virtual float getCurrentTaskProgress() = 0;

    /** Whether the user may stop this job. */
    virtual bool canCancel()     { return false; }

private:
    friend class BackgroundJobManager;

    // The job list of the manager this job is registered with (null until then),
    // shared so that a job outliving its manager can still take itself off it.
    std::shared_ptr<BackgroundJobList> jobList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadPoolJobWithProgress)
};

} // namespace quellmark::engine
