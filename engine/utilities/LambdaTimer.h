#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace quellmark::engine
{
    /** A juce::Timer that calls a function; it has none until one is set. */
    class LambdaTimer  : public juce::Timer
    {
    public:
        LambdaTimer() = default;
        explicit LambdaTimer (std::function<void()> f)  : callback (std::move (f)) {}

        ~LambdaTimer() override
        {
            stopTimer();
        }

        void setCallback (std::function<void()> f)      { callback = std::move (f); }

        void timerCallback() override
        {
            if (callback != nullptr)
                callback();
        }

    private:
        std::function<void()> callback;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LambdaTimer)
    };
}
