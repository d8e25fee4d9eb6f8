#pragma once

#include <juce_core/juce_core.h>

namespace quellmark_utilities
{

/** Tells whether the calling thread is inside a real-time section, such as the audio
    callback, so that debugging checks can catch work that must not happen there.

    Each thread has its own depth, 0 until the thread enters a section; sections nest.
    Enter with a ScopedSection, or with enter() and leave() in pairs.
*/
struct RealTimeThreadMarker
{
    static void enter() noexcept;
    static void leave() noexcept;

    /** The calling thread's nesting depth; 0 outside any section. */
    static int getDepth() noexcept;

    static bool isRealTimeThread() noexcept       { return getDepth() > 0; }

    /** The number of live threads that have touched their depth. */
    static int getNumThreadsWithDepth() noexcept;

    struct ScopedSection
    {
        ScopedSection() noexcept        { enter(); }
        ~ScopedSection() noexcept       { leave(); }

        JUCE_DECLARE_NON_COPYABLE (ScopedSection)
    };
};

} // namespace quellmark_utilities
