#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace quellmark::engine
{
    /** Runs the function on the message thread: at once when called there, otherwise
        posted to it while the calling thread waits until it has run. Returns false,
        without running it, only when the message thread can no longer take work.

        The calling thread must not hold anything the message thread is waiting for.
    */
    bool runOnMessageThreadAndWait (std::function<void()>);
}
