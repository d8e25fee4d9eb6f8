#include "utilities/FutureDeleter.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace quellmark_utilities
{
    namespace
    {
        // Guards the hand-over between finishing tasks and the deleter going away.
        juce::CriticalSection& getTriggerLock()
        {
            static juce::CriticalSection lock;
            return lock;
        }

        std::atomic<bool> deleterHasShutDown { false };

        bool isReady (const std::future<void>& future)
        {
            return future.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
        }

        bool hasQuitBeenRequested()
        {
            auto* mm = juce::MessageManager::getInstanceWithoutCreating();
            return mm != nullptr && mm->hasStopMessageBeenSent();
        }

        // Calls FutureDeleter::taskFinished() when it goes, whatever way the task ends.
        struct FinishedNotifier
        {
            FinishedNotifier() = default;
            ~FinishedNotifier()     { FutureDeleter::taskFinished(); }
            JUCE_DECLARE_NON_COPYABLE (FinishedNotifier)
        };
    }

    JUCE_IMPLEMENT_SINGLETON (FutureDeleter)

    FutureDeleter::~FutureDeleter()
    {
        {
            const juce::ScopedLock sl (getTriggerLock());
            deleterHasShutDown = true;
            clearSingletonInstance();
        }

        cancelPendingUpdate();
        stopTimer();

        // Dropping a handle waits for its task. A task may still park a further one
        // here while we wait, so keep going until the list stays empty.
        for (;;)
        {
            std::vector<std::future<void>> remaining;

            {
                const juce::ScopedLock sl (futuresLock);
                remaining.swap (futures);
            }

            if (remaining.empty())
                break;

            remaining.clear();
        }
    }

    bool FutureDeleter::launch (std::function<void()> work)
    {
        std::future<void> future;

        try
        {
            future = std::async (std::launch::async, std::move (work));
        }
        catch (const std::system_error&)
        {
            return false;
        }

        auto* deleter = deleterHasShutDown ? getInstanceWithoutCreating() : getInstance();

        if (deleter != nullptr)
            deleter->park (std::move (future));
        else
            future.wait();  // no deleter (shut down, or asked while it is being made): wait here

        return true;
    }

    void FutureDeleter::taskFinished()
    {
        const juce::ScopedLock sl (getTriggerLock());

        if (auto* deleter = getInstanceWithoutCreating())
            deleter->triggerAsyncUpdate();
    }

    int FutureDeleter::getNumParkedTasks() const
    {
        const juce::ScopedLock sl (futuresLock);
        return (int) futures.size();
    }

    void FutureDeleter::park (std::future<void> future)
    {
        // A task quick enough to finish before its handle is parked has triggered
        // the update already; trigger again so its handle does not linger.
        const bool alreadyFinished = isReady (future);

        {
            const juce::ScopedLock sl (futuresLock);
            futures.push_back (std::move (future));
        }

        if (alreadyFinished)
            triggerAsyncUpdate();
    }

    void FutureDeleter::handleAsyncUpdate()
    {
        std::vector<std::future<void>> finished;

        {
            const juce::ScopedLock sl (futuresLock);
            std::vector<std::future<void>> stillRunning;

            for (auto& future : futures)
                (isReady (future) ? finished : stillRunning).push_back (std::move (future));

            futures.swap (stillRunning);
        }

        // A task says it is over just before its handle becomes ready, so a handle can
        // still be running here although its task has finished: look again shortly
        // while any remain.
        if (getNumParkedTasks() > 0)
            startTimer (20);
        else
            stopTimer();
    }

    void FutureDeleter::timerCallback()
    {
        handleAsyncUpdate();
    }

    //==============================================================================
    void launchInBackground (std::function<void()> function)
    {
        if (hasQuitBeenRequested())
            return;

        FutureDeleter::launch ([function = std::move (function)]
        {
            const FinishedNotifier notifier;
            function();
        });
    }

    namespace
    {
        void readWholeStream (juce::InputStream& stream,
                              const std::function<void (juce::MemoryBlock)>& completion,
                              const std::function<bool (float)>& progress)
        {
            const auto total = stream.getTotalLength();
            juce::MemoryBlock block;

            if (total >= 1)
            {
                try
                {
                    block.ensureSize ((size_t) total);
                }
                catch (const std::bad_alloc&)
                {
                    // No room for the data: the caller still hears that the read is over.
                    if (completion)
                        completion ({});

                    return;
                }
            }

            juce::int64 sum = 0;

            {
                juce::MemoryOutputStream out (block, false);

                for (;;)
                {
                    juce::int64 chunk = 65536;
                    const auto remaining = total - sum;

                    if (remaining >= 1 && remaining <= 65536)
                        chunk = remaining;

                    const auto copied = out.writeFromInputStream (stream, chunk);
                    sum += copied;

                    if (progress && ! progress (total > 0 ? (float) ((double) sum / (double) total) : -1.0f))
                        return;

                    if (copied <= 0 || sum == total || stream.isExhausted())
                        break;
                }
            }

            block.setSize ((size_t) sum);

            if (completion)
                completion (std::move (block));
        }
    }

    void readStreamInBackground (std::unique_ptr<juce::InputStream> stream,
                                 std::function<void (juce::MemoryBlock)> completion,
                                 std::function<bool (float)> progress)
    {
        if (stream == nullptr)
        {
            if (completion)
                completion ({});

            return;
        }

        if (hasQuitBeenRequested())
            return;

        std::shared_ptr<juce::InputStream> sharedStream (std::move (stream));

        const bool launched = FutureDeleter::launch ([sharedStream, completion, progress]
        {
            const FinishedNotifier notifier;
            readWholeStream (*sharedStream, completion, progress);
        });

        if (! launched && completion)
            completion ({});
    }

    void openAndReadStreamInBackground (std::function<std::unique_ptr<juce::InputStream>()> createStream,
                                        std::function<void (juce::MemoryBlock)> completion,
                                        std::function<bool (float)> progress)
    {
        const bool launched = FutureDeleter::launch ([createStream = std::move (createStream), completion, progress]
        {
            const FinishedNotifier notifier;
            readStreamInBackground (createStream ? createStream() : nullptr, completion, progress);
        });

        if (! launched && completion)
            completion ({});
    }
}
