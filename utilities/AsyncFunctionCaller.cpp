#include "utilities/AsyncFunctionCaller.h"

namespace quellmark_utilities
{

AsyncFunctionCaller::~AsyncFunctionCaller()
{
    cancelPendingUpdate();
}

void AsyncFunctionCaller::addFunction (int id, std::function<void()> function)
{
    functions[id] = Entry { false, std::move (function) };
}

void AsyncFunctionCaller::updateAsync (int id)
{
    if (auto found = functions.find (id); found != functions.end())
    {
        found->second.pending = true;
        triggerAsyncUpdate();
    }
}

bool AsyncFunctionCaller::isPending (int id) const
{
    auto found = functions.find (id);
    return found != functions.end() && found->second.pending;
}

void AsyncFunctionCaller::runIfPending (int id)
{
    if (auto found = functions.find (id); found != functions.end() && found->second.pending)
    {
        found->second.pending = false;

        if (found->second.function != nullptr)
            found->second.function();
    }
}

void AsyncFunctionCaller::handleAsyncUpdate()
{
    // A function may add or request others while it runs, so the ids are taken first.
    std::vector<int> ids;

    for (auto& [id, entry] : functions)
        if (entry.pending)
            ids.push_back (id);

    for (auto id : ids)
        runIfPending (id);
}

} // namespace quellmark_utilities
