#include "utilities/RealTimeAsyncUpdater.h"

#include <atomic>
#include <memory>

namespace quellmark_utilities
{

//==============================================================================
/** The one thread that posts a framework message on behalf of every updater, and
    delivers the callbacks of all due updaters when that message arrives.
*/
class RealTimeAsyncUpdater::RealTimeAsyncUpdateDispatcher final  : public juce::Thread,
                                                                   private juce::AsyncUpdater,
                                                                   public std::enable_shared_from_this<RealTimeAsyncUpdateDispatcher>
{
public:
    RealTimeAsyncUpdateDispatcher()
        : juce::Thread ("RealTimeAsyncUpdateDispatcher")
    {
        startThread (juce::Thread::Priority::low);
    }

    ~RealTimeAsyncUpdateDispatcher() override
    {
        cancelPendingUpdate();
        exiting = true;
        wakeUp.signal();
        stopThread (10000);
    }

    /** The process's dispatcher, started when none is alive. */
    static std::shared_ptr<RealTimeAsyncUpdateDispatcher> getSharedInstance()
    {
        struct SharedDispatcher
        {
            juce::SpinLock lock;
            std::weak_ptr<RealTimeAsyncUpdateDispatcher> instance;
        };

        static SharedDispatcher shared;

        const juce::SpinLock::ScopedLockType sl (shared.lock);

        if (auto existing = shared.instance.lock())
            return existing;

        auto created = std::make_shared<RealTimeAsyncUpdateDispatcher>();
        shared.instance = created;
        return created;
    }

    void addMessage (RealTimeAsyncUpdaterMessage* m)
    {
        const juce::ScopedLock sl (lock);
        messages.add (m);
    }

    void removeMessage (RealTimeAsyncUpdaterMessage* m)
    {
        const juce::ScopedLock sl (lock);
        messages.removeFirstMatchingValue (m);
        ++numRemovals;
    }

    /** Real-time safe: only sets the event's flag and notifies its waiter. */
    void wake() noexcept
    {
        wakeUp.signal();
    }

private:
    juce::CriticalSection lock;
    juce::Array<RealTimeAsyncUpdaterMessage*> messages;
    juce::WaitableEvent wakeUp;
    std::atomic<bool> exiting { false };
    juce::uint32 numRemovals = 0; // guarded by lock

    void run() override
    {
        while (! threadShouldExit())
        {
            if (! exiting)
                wakeUp.wait (-1);

            if (exiting)
                break;

            // Many wake-ups before delivery make one message; a failed post is retried
            // at the next wake-up.
            triggerAsyncUpdate();
        }
    }

    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (RealTimeAsyncUpdateDispatcher)
};

//==============================================================================
class RealTimeAsyncUpdater::RealTimeAsyncUpdaterMessage final  : public juce::ReferenceCountedObject
{
public:
    explicit RealTimeAsyncUpdaterMessage (RealTimeAsyncUpdater& updater)
        : owner (updater),
          dispatcher (RealTimeAsyncUpdateDispatcher::getSharedInstance())
    {
        dispatcher->addMessage (this);
    }

    ~RealTimeAsyncUpdaterMessage() override
    {
        dispatcher->removeMessage (this);
    }

    RealTimeAsyncUpdater& owner;
    std::atomic<int> pending { 0 };
    std::shared_ptr<RealTimeAsyncUpdateDispatcher> dispatcher;

    JUCE_DECLARE_NON_COPYABLE (RealTimeAsyncUpdaterMessage)
};

//==============================================================================
void RealTimeAsyncUpdater::RealTimeAsyncUpdateDispatcher::handleAsyncUpdate()
{
    // A callback may destroy the last updater and with it the last share of this
    // dispatcher; keep it alive until the walk and the lock are done with.
    auto keepAlive = weak_from_this().lock();

    if (keepAlive == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    // Callbacks may create or destroy updaters, which changes the list under our
    // feet: walk a copy, and skip entries that were removed meanwhile. Updaters
    // added meanwhile are served by the message their own trigger posts.
    const auto snapshot = messages;
    const auto removalsBeforeWalk = numRemovals;

    for (auto* m : snapshot)
    {
        if (numRemovals != removalsBeforeWalk && ! messages.contains (m))
            continue;

        int expected = 1;

        if (m->pending.compare_exchange_strong (expected, 0))
            m->owner.handleAsyncUpdate();
    }
}

//==============================================================================
RealTimeAsyncUpdater::RealTimeAsyncUpdater()
    : message (new RealTimeAsyncUpdaterMessage (*this))
{
}

RealTimeAsyncUpdater::~RealTimeAsyncUpdater()
{
    // Drop any due callback before the message goes.
    message->pending.exchange (0);
    message = nullptr;
}

void RealTimeAsyncUpdater::triggerAsyncUpdate() noexcept
{
    int expected = 0;
    message->pending.compare_exchange_strong (expected, 1);
    message->dispatcher->wake();
}

} // namespace quellmark_utilities
