#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace quellmark::engine
{
    /** Runs a function on the message thread after triggerAsyncUpdate(); several
        triggers before it runs give one call, and destroying it cancels a pending call. */
    class AsyncCaller  : public juce::AsyncUpdater
    {
    public:
        AsyncCaller() = default;
        explicit AsyncCaller (std::function<void()> f)  : function (std::move (f)) {}

        ~AsyncCaller() override
        {
            cancelPendingUpdate();
        }

        void setFunction (std::function<void()> f)      { function = std::move (f); }

        void handleAsyncUpdate() override
        {
            if (function != nullptr)
                function();
        }

    private:
        std::function<void()> function;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncCaller)
    };
}
