#include "utilities/RealTimeThreadMarker.h"

#include <atomic>

namespace quellmark_utilities
{

namespace
{
    std::atomic<int> numThreadsWithDepth { 0 };

    struct ThreadDepth
    {
        ThreadDepth() noexcept      { ++numThreadsWithDepth; }
        ~ThreadDepth()              { --numThreadsWithDepth; }

        std::atomic<int> depth { 0 };
    };

    // A thread's first touch registers the depth's clean-up at thread exit, which may
    // allocate once; after that, entering and leaving are plain atomic operations.
    std::atomic<int>& getThreadDepth() noexcept
    {
        thread_local ThreadDepth threadDepth;
        return threadDepth.depth;
    }
}

void RealTimeThreadMarker::enter() noexcept
{
    ++getThreadDepth();
}

void RealTimeThreadMarker::leave() noexcept
{
    [[maybe_unused]] auto previous = getThreadDepth()--;
    jassert (previous > 0); // leave() without a matching enter()
}

int RealTimeThreadMarker::getDepth() noexcept
{
    return getThreadDepth().load();
}

int RealTimeThreadMarker::getNumThreadsWithDepth() noexcept
{
    return numThreadsWithDepth.load();
}

} // namespace quellmark_utilities
