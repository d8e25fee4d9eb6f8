#include "tests/common/TestHelpers.h"

namespace quellmark::testing
{
    bool runDispatchLoopUntil (std::function<bool()> condition, int timeoutMs)
    {
        auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        for (;;)
        {
            if (condition())
                return true;

            if (juce::Time::getMillisecondCounterHiRes() > end)
                return condition();

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    void runDispatchLoopFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    juce::File getTestHome()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    }

    juce::File createTemporaryFolder (const juce::String& prefix)
    {
        auto folder = getTestHome().getChildFile ("tmp").getNonexistentChildFile (prefix, {}, false);
        folder.createDirectory();
        return folder;
    }
}
