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

/** Debug-build checks for the entry points of classes tied to the audio thread, or
    kept off it. The audio device callback and the loops that render audio nodes mark
    their threads with a RealTimeThreadMarker::ScopedSection. Message-thread entry
    points use JUCE_ASSERT_MESSAGE_THREAD; the test main runs the message loop on the
    test thread, so tests may call them directly.
*/
#define QUELLMARK_ASSERT_REALTIME_THREAD        jassert (quellmark_utilities::RealTimeThreadMarker::isRealTimeThread());
#define QUELLMARK_ASSERT_NOT_REALTIME_THREAD    jassert (! quellmark_utilities::RealTimeThreadMarker::isRealTimeThread());
