#include "engine/utilities/RunOnMessageThread.h"

#include <memory>

namespace quellmark::engine
{
    bool runOnMessageThreadAndWait (std::function<void()> function)
    {
        if (function == nullptr)
            return true;

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            function();
            return true;
        }

        // Shared so that the posted call stays valid however the wait ends.
        auto done = std::make_shared<juce::WaitableEvent> (true);

        const bool posted = juce::MessageManager::callAsync ([function = std::move (function), done]
                                                             {
                                                                 function();
                                                                 done->signal();
                                                             });

        if (! posted)
        {
            jassertfalse;
            return false;
        }

        done->wait (-1);
        return true;
    }
}
