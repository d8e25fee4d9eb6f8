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
    BackgroundJobManager::unregisterJob (*this);
}

} // namespace quellmark::engine
