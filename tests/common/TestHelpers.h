#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <functional>

namespace quellmark::testing
{
    /** Pumps the message loop until the condition holds or the timeout passes.
        Returns whether the condition held. */
    bool runDispatchLoopUntil (std::function<bool()> condition, int timeoutMs = 5000);

    /** Pumps the message loop for a while, for work that must merely have a chance to run. */
    void runDispatchLoopFor (int milliseconds);

    /** The private home folder of this test process; every test run gets its own. */
    juce::File getTestHome();

    /** A fresh, empty folder below the test home. */
    juce::File createTemporaryFolder (const juce::String& prefix = "folder");
}
