#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quellmark::engine
{

class BackgroundJobManager;
class BackgroundJobList;

//==============================================================================
/**
    A piece of long work run on the background job manager's pool, listed with its
    name and progress while it exists.

    Register it with BackgroundJobManager::addJob, then give it to the manager's
    pool. getCurrentTaskProgress is called on the message thread while the job runs
    on a pool thread, so it should return a value the job updates atomically.

    The manager polls a job's progress on the message thread while another thread
    may be destroying the job. The class that implements getCurrentTaskProgress
    therefore calls leaveJobManager first in its own destructor (and declares the
    function final): once its part of the object is gone, a poll would reach a
    half-destroyed job.
*/
class ThreadPoolJobWithProgress  : public juce::ThreadPoolJob
{
public:
    explicit ThreadPoolJobWithProgress (const juce::String& name);

    /** Takes the job off its manager's list, should a subclass not have done so. */
    ~ThreadPoolJobWithProgress() override;

    /** How far the job has got, from 0 to 1. */
    virtual float getCurrentTaskProgress() = 0;

    /** Whether the user may stop this job. */
    virtual bool canCancel()     { return false; }

protected:
    /** Takes the job off its manager's list; a progress poll under way ends first,
        and the manager never calls the job again. Safe on any thread and more than
        once; the destructor of the class that implements getCurrentTaskProgress
        calls it first. */
    void leaveJobManager();

private:
    friend class BackgroundJobManager;

    // The job list of the manager this job is registered with (null until then),
    // shared so that a job outliving its manager can still take itself off it.
    std::shared_ptr<BackgroundJobList> jobList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadPoolJobWithProgress)
};

} // namespace quellmark::engine
