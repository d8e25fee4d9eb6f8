#include "utilities/TaskRunner.h"

namespace quellmark_utilities
{
    TaskRunner::TaskRunner()
        : juce::Thread ({})
    {
    }

    TaskRunner::~TaskRunner()
    {
        stopThread (5000);
    }

    void TaskRunner::addTask (std::function<void()> task)
    {
        {
            const juce::ScopedLock sl (lock);
            tasks.push_back (std::make_unique<std::function<void()>> (std::move (task)));
        }

        // Does nothing when the thread runs already; the check is made under the
        // thread's own start/stop lock, so racing callers start it only once.
        startThread (juce::Thread::Priority::low);

        notify();
    }

    std::unique_ptr<std::function<void()>> TaskRunner::takeNextTask()
    {
        const juce::ScopedLock sl (lock);

        if (tasks.empty())
            return {};

        auto task = std::move (tasks.front());
        tasks.pop_front();
        return task;
    }

    void TaskRunner::run()
    {
        while (! threadShouldExit())
        {
            if (auto task = takeNextTask())
            {
                if (*task)
                    (*task)();
            }
            else
            {
                wait (1000);
            }
        }
    }
}
