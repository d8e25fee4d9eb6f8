#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <functional>

namespace quellmark::testing
{
    /** Pumps the message loop until the condition holds or the timeout passes.
        Returns whether the condition held.

        The timeout only catches a condition that never comes, and a condition that
        comes early costs no more for it; so it is generous, for a machine loaded
        with other builds and tests, where a job that takes a moment may take seconds. */
    bool runDispatchLoopUntil (std::function<bool()> condition, int timeoutMs = 30000);

    /** Pumps the message loop for a while, for work that must merely have a chance to run. */
    void runDispatchLoopFor (int milliseconds);

    /** The private home folder of this test process; every test run gets its own. */
    juce::File getTestHome();

    /** A fresh, empty folder below the test home. */
    juce::File createTemporaryFolder (const juce::String& prefix = "folder");
}
