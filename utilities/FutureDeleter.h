#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace quellmark_utilities
{
    /**
        Keeps the completion handles of fire-and-forget background tasks, so that no
        caller blocks in a handle's destructor, and drops each one on the message
        thread once its task has finished.

        At shutdown it waits for the tasks still running.
    */
    class FutureDeleter  : private juce::AsyncUpdater,
                           private juce::Timer,
                           private juce::DeletedAtShutdown
    {
    public:
        ~FutureDeleter() override;

        JUCE_DECLARE_SINGLETON (FutureDeleter, false)

        /** Runs the work on a thread of its own and parks its handle here. Returns
            false when no thread could be started (the work has not run then). */
        static bool launch (std::function<void()> work);

        /** Background tasks call this when they are over (on every way out), so the
            message thread drops their handles. Does nothing once the deleter is gone. */
        static void taskFinished();

        /** How many handles wait to be dropped. */
        int getNumParkedTasks() const;

    private:
        FutureDeleter() = default;

        void park (std::future<void>);
        void handleAsyncUpdate() override;
        void timerCallback() override;

        mutable juce::CriticalSection futuresLock;
        std::vector<std::future<void>> futures;

        JUCE_DECLARE_NON_COPYABLE (FutureDeleter)
    };

    /** Runs the function on a background thread without waiting for it. Once the
        application has been asked to quit, the function is dropped without running. */
    void launchInBackground (std::function<void()> function);

    /** Reads the whole stream on a background thread.

        progress is given the fraction read so far (or -1 when the stream cannot tell
        its length) after every chunk; returning false stops the read, and completion
        is not called then. Otherwise completion gets the bytes read; it gets an empty
        block when there is no stream or no room for the data. Both run on the
        background thread. After a quit request the stream is dropped unread. */
    void readStreamInBackground (std::unique_ptr<juce::InputStream> stream,
                                 std::function<void (juce::MemoryBlock)> completion,
                                 std::function<bool (float)> progress);

    /** Makes the stream on a background thread, then reads it as readStreamInBackground does. */
    void openAndReadStreamInBackground (std::function<std::unique_ptr<juce::InputStream>()> createStream,
                                        std::function<void (juce::MemoryBlock)> completion,
                                        std::function<bool (float)> progress);
}
