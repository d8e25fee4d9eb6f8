#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace quellmark::engine
{
    class Edit;

    /** The engine's list of open edits. Edits add themselves when they are built
        and remove themselves when they go; any thread may read a copy.
    */
    class ActiveEditList
    {
    public:
        ActiveEditList() = default;

        /** A copy of the list, in the order the edits were added. The pointers are
            only valid while those edits live. */
        juce::Array<Edit*> getEdits() const;

        void addEdit (Edit&);
        void removeEdit (Edit&);

        /** How many transports are playing: each adds 1 while it plays. Readers only
            compare it with 0 (the audio file cache refreshes faster while it is above). */
        std::atomic<int> playingTransportCount { 0 };

    private:
        juce::CriticalSection lock;
        juce::Array<Edit*> edits;

        JUCE_DECLARE_NON_COPYABLE (ActiveEditList)
    };
}
