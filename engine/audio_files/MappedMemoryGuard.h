#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Keeps the process alive when a memory-mapped file shrinks under it.

        Reading a page of a mapping that lies beyond the end of its file (because
        another program truncated the file after it was mapped) raises SIGBUS, which
        ends the process. While a region is registered here, such a fault is answered
        by putting zero-filled pages in place of the missing ones: the read that faulted
        goes on and sees silence. Faults outside registered regions go to whatever
        handler was installed before, or end the process as they would have.

        The audio file cache registers each mapping it reads, and drops a mapping
        whose file has shrunk on its next pass, so the zero pages are only seen
        between the truncation and that pass.

        Registering and unregistering may be called from any thread; the handler itself
        takes no lock. A region must be unregistered before it is unmapped. On
        platforms without SIGBUS (Windows refuses to shrink a mapped file) it does
        nothing.
    */
    struct MappedMemoryGuard
    {
        /** The most regions watched at once; further ones are read unguarded. */
        static constexpr int maxRegions = 1024;

        /** Starts watching a mapped region; false when all slots are taken. */
        static bool add (const void* start, size_t numBytes) noexcept;

        /** Stops watching the region that starts there. */
        static void remove (const void* start) noexcept;

        /** How many faults were answered with zero pages since the process started. */
        static int getNumFaultsAnswered() noexcept;
    };
}
