#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <memory>

namespace quellmark_utilities
{
    /**
        One low-priority worker thread with a first-in first-out queue of tasks.

        Tasks may be added from any thread; they run one at a time on the runner's
        thread, in the order they were added. The thread starts with the first task.
        Tasks still queued when the runner is destroyed are dropped without running.
    */
    class TaskRunner  : public juce::Thread
    {
    public:
        TaskRunner();
        ~TaskRunner() override;

        /** Queues the task and wakes the thread, starting it if needed. Any thread. */
        void addTask (std::function<void()> task);

        void run() override;

    private:
        juce::CriticalSection lock;
        std::deque<std::unique_ptr<std::function<void()>>> tasks;

        std::unique_ptr<std::function<void()>> takeNextTask();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaskRunner)
    };
}
