#include "engine/utilities/ThreadPoolJobWithProgress.h"
#include "engine/utilities/BackgroundJobManager.h"

namespace quellmark::engine
{

ThreadPoolJobWithProgress::ThreadPoolJobWithProgress (const juce::String& name)
    : juce::ThreadPoolJob (name)
{
}

ThreadPoolJobWithProgress::~ThreadPoolJobWithProgress()
{
    // Still listed here means the class implementing getCurrentTaskProgress didn't
    // leave in its destructor, and the manager may just have called it half-destroyed.
    jassert (std::atomic_load (&jobList) == nullptr);
    leaveJobManager();
}

void ThreadPoolJobWithProgress::leaveJobManager()
{
    BackgroundJobManager::unregisterJob (*this);
}

} // namespace quellmark::engine
