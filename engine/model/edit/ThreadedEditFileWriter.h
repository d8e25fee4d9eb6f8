#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The process's one background thread that writes temporary versions of edits
        (binary tree data) while the user goes on working.

        Every file it writes, and every file written through writeFileSafely(), is
        written to a sibling first and only then renamed over the target, so an
        interrupted or failed write never leaves a missing or half-written file.
    */
    class ThreadedEditFileWriter  : private juce::Thread
    {
    public:
        ThreadedEditFileWriter();

        /** Writes everything still queued, then stops the thread. */
        ~ThreadedEditFileWriter() override;

        /** The process-wide writer: made on first request, destroyed with the last
            reference. Its thread starts only when work or a wait asks for it. */
        static std::shared_ptr<ThreadedEditFileWriter> getSharedEditFileWriter();

        //==============================================================================
        /** Called on the message thread when a queued write could not be completed. */
        using FailureCallback = std::function<void()>;

        /** Appends a write of this tree (which the caller must not change any more:
            pass a deep copy) and wakes the thread. */
        void addToQueue (juce::ValueTree treeToWrite, const juce::File& target, FailureCallback onFailure = {});

        /** Blocks until every write queued before the call has finished. */
        void waitForPendingWrites();

        /** Drops the queued writes of this file and waits for one that is being
            written now, so that nothing writes the file after this returns. */
        void cancelPendingWrites (const juce::File&);

        //==============================================================================
        /** Makes the stream a write goes to; tests use it to fail a write part-way.
            A write reports failure when the stream refuses any of its data. */
        using OutputStreamFactory = std::function<std::unique_ptr<juce::OutputStream> (const juce::File&)>;
        void setOutputStreamFactory (OutputStreamFactory);

        /** Writes the file through a sibling that replaces it once it is complete.
            Returns false, leaving the old file as it was, when opening, writing,
            flushing or the rename fails. Any thread. */
        bool writeFileSafely (const juce::File& target, const std::function<void (juce::OutputStream&)>& writer);

    private:
        struct Entry
        {
            juce::ValueTree tree;
            juce::File file;
            FailureCallback onFailure;
            juce::int64 sequence = 0;
        };

        juce::CriticalSection queueLock;
        std::vector<Entry> queue;
        juce::int64 nextSequence = 1;
        juce::int64 sequenceBeingWritten = 0;
        juce::File fileBeingWritten;

        juce::WaitableEvent workEvent, writeFinishedEvent;

        juce::CriticalSection factoryLock;
        OutputStreamFactory outputStreamFactory;

        void run() override;
        void startThreadIfNeeded();
        bool isWritePending (juce::int64 upToSequence, const juce::File* onlyFile) const;

        JUCE_DECLARE_NON_COPYABLE (ThreadedEditFileWriter)
    };
}
