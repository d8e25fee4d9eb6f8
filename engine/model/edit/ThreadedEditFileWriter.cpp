#include "engine/model/edit/ThreadedEditFileWriter.h"
#include "engine/utilities/SharedInstance.h"

#include <juce_events/juce_events.h>

namespace quellmark::engine
{
    namespace
    {
        /** Passes data on and remembers whether the stream under it ever refused any. */
        class CheckedOutputStream  : public juce::OutputStream
        {
        public:
            explicit CheckedOutputStream (juce::OutputStream& s)  : destination (s) {}

            void flush() override                               { destination.flush(); }
            bool setPosition (juce::int64 pos) override         { return keep (destination.setPosition (pos)); }
            juce::int64 getPosition() override                  { return destination.getPosition(); }
            bool write (const void* data, size_t numBytes) override  { return keep (destination.write (data, numBytes)); }

            bool hasFailed() const noexcept                     { return failed; }

        private:
            bool keep (bool ok)
            {
                failed = failed || ! ok;
                return ok;
            }

            juce::OutputStream& destination;
            bool failed = false;
        };

        constexpr int streamBufferSize = 16384;
    }

    //==============================================================================
    ThreadedEditFileWriter::ThreadedEditFileWriter()
        : juce::Thread ("TemporyFileWriter")
    {
    }

    ThreadedEditFileWriter::~ThreadedEditFileWriter()
    {
        waitForPendingWrites();
        stopThread (10000);
    }

    std::shared_ptr<ThreadedEditFileWriter> ThreadedEditFileWriter::getSharedEditFileWriter()
    {
        return getSharedInstance<ThreadedEditFileWriter>();
    }

    //==============================================================================
    void ThreadedEditFileWriter::addToQueue (juce::ValueTree treeToWrite, const juce::File& target, FailureCallback onFailure)
    {
        {
            const juce::ScopedLock sl (queueLock);
            queue.push_back ({ std::move (treeToWrite), target, std::move (onFailure), nextSequence++ });
        }

        workEvent.signal();
        startThreadIfNeeded();
    }

    void ThreadedEditFileWriter::waitForPendingWrites()
    {
        juce::int64 lastQueued;

        {
            const juce::ScopedLock sl (queueLock);
            lastQueued = nextSequence - 1;
        }

        workEvent.signal();
        startThreadIfNeeded();

        while (isWritePending (lastQueued, nullptr))
            writeFinishedEvent.wait (50);
    }

    void ThreadedEditFileWriter::cancelPendingWrites (const juce::File& file)
    {
        {
            const juce::ScopedLock sl (queueLock);
            queue.erase (std::remove_if (queue.begin(), queue.end(),
                                         [&file] (const Entry& e) { return e.file == file; }),
                         queue.end());
        }

        while (isWritePending (std::numeric_limits<juce::int64>::max(), &file))
            writeFinishedEvent.wait (50);
    }

    bool ThreadedEditFileWriter::isWritePending (juce::int64 upToSequence, const juce::File* onlyFile) const
    {
        const juce::ScopedLock sl (queueLock);

        auto matches = [&] (juce::int64 sequence, const juce::File& file)
        {
            return sequence != 0 && sequence <= upToSequence
                    && (onlyFile == nullptr || *onlyFile == file);
        };

        if (matches (sequenceBeingWritten, fileBeingWritten))
            return true;

        for (auto& e : queue)
            if (matches (e.sequence, e.file))
                return true;

        return false;
    }

    void ThreadedEditFileWriter::startThreadIfNeeded()
    {
        if (! isThreadRunning())
            startThread();
    }

    //==============================================================================
    void ThreadedEditFileWriter::setOutputStreamFactory (OutputStreamFactory newFactory)
    {
        const juce::ScopedLock sl (factoryLock);
        outputStreamFactory = std::move (newFactory);
    }

    bool ThreadedEditFileWriter::writeFileSafely (const juce::File& target,
                                                  const std::function<void (juce::OutputStream&)>& writer)
    {
        if (target.getFullPathName().isEmpty() || target.isDirectory())
            return false;

        // The sibling is deleted again by TemporaryFile unless it replaced the target.
        juce::TemporaryFile sibling (target, juce::TemporaryFile::useHiddenFile);

        {
            std::unique_ptr<juce::OutputStream> out;

            {
                const juce::ScopedLock sl (factoryLock);

                if (outputStreamFactory)
                    out = outputStreamFactory (sibling.getFile());
            }

            if (out == nullptr)
                out = std::make_unique<juce::FileOutputStream> (sibling.getFile(), streamBufferSize);

            auto* fileStream = dynamic_cast<juce::FileOutputStream*> (out.get());

            if (fileStream != nullptr && fileStream->failedToOpen())
                return false;

            CheckedOutputStream checked (*out);
            writer (checked);
            checked.flush();

            if (checked.hasFailed() || (fileStream != nullptr && fileStream->getStatus().failed()))
                return false;
        }

        return sibling.overwriteTargetFileWithTemporary();
    }

    //==============================================================================
    void ThreadedEditFileWriter::run()
    {
        while (! threadShouldExit())
        {
            for (;;)
            {
                Entry entry;

                {
                    const juce::ScopedLock sl (queueLock);

                    if (queue.empty())
                        break;

                    entry = std::move (queue.front());
                    queue.erase (queue.begin());
                    sequenceBeingWritten = entry.sequence;
                    fileBeingWritten = entry.file;
                }

                const bool ok = writeFileSafely (entry.file, [&entry] (juce::OutputStream& out)
                                                 {
                                                     entry.tree.writeToStream (out);
                                                 });

                {
                    const juce::ScopedLock sl (queueLock);
                    sequenceBeingWritten = 0;
                    fileBeingWritten = juce::File();
                }

                writeFinishedEvent.signal();

                if (! ok && entry.onFailure)
                    juce::MessageManager::callAsync (std::move (entry.onFailure));
            }

            workEvent.wait (1000);
        }
    }
}
