#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace quellmark_utilities
{

/** Like juce::AsyncUpdater, but safe to trigger from a real-time thread such as the
    audio callback: triggerAsyncUpdate() never allocates, takes none of our locks and
    never touches the message queue. It sets an atomic flag and wakes one shared
    dispatcher thread (the event's own mutex is held only while its flag is set),
    which posts a message on its behalf; handleAsyncUpdate() is
    then called once on the message thread, however many triggers came in between.

    All updaters of the process share one dispatcher thread and one message. The
    thread exists while at least one updater does.
*/
class RealTimeAsyncUpdater
{
public:
    RealTimeAsyncUpdater();
    virtual ~RealTimeAsyncUpdater();

    /** Asks for a callback on the message thread; callable from any thread. */
    void triggerAsyncUpdate() noexcept;

    /** Called on the message thread after one or more triggers. */
    virtual void handleAsyncUpdate() = 0;

private:
    class RealTimeAsyncUpdaterMessage;
    class RealTimeAsyncUpdateDispatcher;

    juce::ReferenceCountedObjectPtr<RealTimeAsyncUpdaterMessage> message;

    JUCE_DECLARE_NON_COPYABLE (RealTimeAsyncUpdater)
};

} // namespace quellmark_utilities
