#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "engine/model/edit/EditSnapshot.h"

#include <atomic>
#include <memory>
#include <vector>

namespace quellmark::engine
{
    class Edit;
    class ThreadedEditFileWriter;

    //==============================================================================
    /** What outlives the EditFileOperations of one edit: one record per live edit,
        shared by all of them through the process-wide cache. Message thread only. */
    class SharedEditFileDataCache
    {
    public:
        struct Data
        {
            explicit Data (Edit&);

            Edit* const edit;
            juce::WeakReference<Edit> editRef;
            std::atomic<juce::int64> lastWriteTime;
            EditSnapshot::Ptr snapshot;
        };

        /** The process-wide cache: made on first request, destroyed with the last holder. */
        static std::shared_ptr<SharedEditFileDataCache> getInstance();

        /** The record of this edit, made (time now, the edit's snapshot) when there is none. */
        std::shared_ptr<Data> getOrCreateData (Edit&);

        /** Removes the records no one else holds. Each one's temporary version goes with
            it, after the writer has dropped any queued write of that file. */
        void purgeUnused (ThreadedEditFileWriter&);

    private:
        std::vector<std::shared_ptr<Data>> records;
    };

    //==============================================================================
    /**
        Writes an edit to files: the edit file as XML, its temporary version for crash
        recovery (XML while saving, binary in the background for autosave), "Save As",
        and the report of a failed write.

        A small object made on the stack whenever it is needed; several may exist for
        one edit. Message thread only.
    */
    class EditFileOperations
    {
    public:
        explicit EditFileOperations (Edit&);
        ~EditFileOperations();

        /** A full write (XML, after every queued background write) returns whether it
            worked; a quick binary write is queued to the background writer and returns
            false. */
        bool writeToFile (const juce::File&, bool writeQuickBinaryVersion);

        /** Writes the edit file: XML into the temporary version, which then replaces the
            edit file. */
        bool save (bool warnOfFailure, bool forceSaveEvenIfNotModified, bool offerToDiscardChanges);

        /** Asks for a file, then saveAsFile(). */
        bool saveAs();
        bool saveAsFile (const juce::File&);

        /** Forced: writes XML now. Otherwise (autosave) queues a binary write when the
            edit has changed and returns false; true without writing when unchanged. */
        bool saveTempVersion (bool forceSaveEvenIfUnchanged);

        /** ".tmp_" and the edit file's name without extension, beside it. */
        static juce::File getTempVersionFile (const juce::File& editFile);

        /** Milliseconds since 1970 of the edit's last XML write, or of its record's making. */
        juce::int64 getLastWriteTime() const;

        /** Logs the failure and, when asked, offers to carry on; returns true when the
            user chose to. */
        static bool showWriteError (Edit&, const juce::File&, bool warnUser);

        static constexpr const char* editFileSuffix = ".quellmarkedit";

    private:
        Edit& edit;
        juce::ValueTree state;
        std::shared_ptr<SharedEditFileDataCache> sharedDataCache;
        std::shared_ptr<SharedEditFileDataCache::Data> sharedData;
        std::shared_ptr<ThreadedEditFileWriter> writer;

        void queueWrite (const juce::File&);
        bool replaceFile (const juce::File& source, const juce::File& target) const;

        JUCE_DECLARE_NON_COPYABLE (EditFileOperations)
    };
}
