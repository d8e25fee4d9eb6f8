#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <unordered_map>
#include <vector>

namespace quellmark_utilities
{

/** Functions kept under integer ids and run on the message thread after updateAsync.

    Several requests for one id before the update runs give one call. A pending
    function can also be run at once (a reader that needs its result now), which
    clears its request.
*/
class AsyncFunctionCaller  : public juce::AsyncUpdater
{
public:
    AsyncFunctionCaller() = default;
    ~AsyncFunctionCaller() override;

    /** Stores the function under the id, replacing one already there, not pending. */
    void addFunction (int id, std::function<void()> function);

    /** Marks the id's function pending and triggers the update; an id never added
        does nothing. */
    void updateAsync (int id);

    bool isPending (int id) const;

    /** Runs the id's function now if it is pending, clearing its request. */
    void runIfPending (int id);

    void handleAsyncUpdate() override;

private:
    struct Entry
    {
        bool pending = false;
        std::function<void()> function;
    };

    std::unordered_map<int, Entry> functions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncFunctionCaller)
};

} // namespace quellmark_utilities
