#include "engine/model/edit/EditFileOperations.h"
#include "engine/utilities/SharedInstance.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/ThreadedEditFileWriter.h"
#include "engine/model/edit/WaitCursorScope.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/UIBehaviour.h"
#include "engine/utilities/identifiers/AutomationIdentifiers.h"
#include "engine/model/automation/ParameterControlMappings.h"
#include "utilities/NumberedFileName.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quellmark::engine
{
    namespace
    {
        /** The live controller mappings go into the state that is written, into a
            CONTROLLERMAPPINGS child made (without undo) when the state has none. */
        void storeControllerMappings (Edit& edit)
        {
            auto mappingsState = edit.state.getOrCreateChildWithName (IDs::CONTROLLERMAPPINGS, nullptr);
            edit.getParameterControlMappings().saveTo (mappingsState);
        }
    }

    namespace
    {
        juce::String getWriteErrorMessage (Edit& edit, const juce::File& file)
        {
            auto message = TRANS ("Unable to save edit \"XEDTX\" to file: XFNX")
                               .replace ("XEDTX", edit.getName())
                               .replace ("XFNX", file.getFullPathName());

            if (! file.hasWriteAccess())
                message << "\n\n(" << TRANS ("File or directory is read-only") << ")";

            return message;
        }

        void logWriteError (const juce::File& file)
        {
            juce::Logger::writeToLog ("*** ERROR: Can't write to edit file: " + file.getFullPathName());
        }
    }

    //==============================================================================
    SharedEditFileDataCache::Data::Data (Edit& e)
        : edit (&e),
          editRef (&e),
          lastWriteTime (juce::Time::currentTimeMillis()),
          snapshot (EditSnapshot::getEditSnapshot (e.engine, e.getProjectItemID()))
    {
    }

    std::shared_ptr<SharedEditFileDataCache> SharedEditFileDataCache::getInstance()
    {
        return getSharedInstance<SharedEditFileDataCache>();
    }

    std::shared_ptr<SharedEditFileDataCache::Data> SharedEditFileDataCache::getOrCreateData (Edit& edit)
    {
        for (auto& record : records)
            if (record->edit == &edit)
                return record;

        records.push_back (std::make_shared<Data> (edit));
        return records.back();
    }

    void SharedEditFileDataCache::purgeUnused (ThreadedEditFileWriter& writer)
    {
        for (auto it = records.begin(); it != records.end();)
        {
            if (it->use_count() > 1)
            {
                ++it;
                continue;
            }

            auto record = *it;
            it = records.erase (it);

            if (auto edit = record->editRef.get())
            {
                auto tempFile = EditFileOperations::getTempVersionFile (edit->getEditFile());

                if (tempFile.getFullPathName().isNotEmpty())
                {
                    // A queued autosave of this file would otherwise bring back a stale copy.
                    writer.cancelPendingWrites (tempFile);
                    tempFile.deleteFile();
                }
            }
        }
    }

    //==============================================================================
    EditFileOperations::EditFileOperations (Edit& e)
        : edit (e),
          state (e.state),
          sharedDataCache (SharedEditFileDataCache::getInstance()),
          sharedData (sharedDataCache->getOrCreateData (e)),
          writer (ThreadedEditFileWriter::getSharedEditFileWriter())
    {
        JUCE_ASSERT_MESSAGE_THREAD
    }

    EditFileOperations::~EditFileOperations()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        sharedData.reset();
        sharedDataCache->purgeUnused (*writer);
        writer.reset();
        sharedDataCache.reset();
    }

    juce::int64 EditFileOperations::getLastWriteTime() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return sharedData->lastWriteTime.load();
    }

    juce::File EditFileOperations::getTempVersionFile (const juce::File& editFile)
    {
        const auto path = editFile.getFullPathName();

        if (path.isEmpty())
            return {};

        // The name up to its last dot, unless that dot starts the name (".hidden").
        auto name = editFile.getFileName();
        const int lastDot = name.lastIndexOfChar ('.');

        if (lastDot > 0)
            name = name.substring (0, lastDot);

        return editFile.getSiblingFile (".tmp_" + name);
    }

    //==============================================================================
    bool EditFileOperations::writeToFile (const juce::File& file, bool writeQuickBinaryVersion)
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD
        std::unique_ptr<WaitCursorScope> waitCursor;

        if (! writeQuickBinaryVersion)
        {
            // LATER(RealtimeSuspensionScope): count a real-time suspension around the wait.
            waitCursor = std::make_unique<WaitCursorScope>();
            writer->waitForPendingWrites();
        }

        if (! file.hasWriteAccess() || file.isDirectory())
            return false;

        edit.flushState();

        if (writeQuickBinaryVersion)
        {
            queueWrite (file);
            return false;
        }

        if (sharedData->snapshot != nullptr)
            sharedData->snapshot->setState (state, edit.getLength());

        auto xml = state.createXml();

        if (xml == nullptr)
            return false;

        const bool ok = writer->writeFileSafely (file, [&xml] (juce::OutputStream& out) { xml->writeTo (out); });

        if (ok)
            sharedData->lastWriteTime = juce::Time::currentTimeMillis();

        return ok;
    }

    void EditFileOperations::queueWrite (const juce::File& file)
    {
        auto onFailure = [weakEdit = juce::WeakReference<Edit> (&edit), file]
        {
            logWriteError (file);

            if (auto e = weakEdit.get())
                e->engine.getUIBehaviour().showWarningAlert (TRANS ("Save edit"), getWriteErrorMessage (*e, file));
        };

        writer->addToQueue (state.createCopy(), file, std::move (onFailure));
    }

    bool EditFileOperations::replaceFile (const juce::File& source, const juce::File& target) const
    {
        if (target.existsAsFile() && ! target.hasWriteAccess())
            return false;

        // A rename over the old file: there is never a moment without an edit file.
        return source.replaceFileIn (target);
    }

    //==============================================================================
    bool EditFileOperations::saveTempVersion (bool forceSaveEvenIfUnchanged)
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD

        if (! forceSaveEvenIfUnchanged && ! edit.hasChanged())
            return true;

        return writeToFile (getTempVersionFile (edit.getEditFile()), ! forceSaveEvenIfUnchanged);
    }

    bool EditFileOperations::save (bool warnOfFailure, bool forceSaveEvenIfNotModified, bool offerToDiscardChanges)
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD
        const auto editFile = edit.getEditFile();

        if (editFile.getFullPathName().isEmpty())
            return false;

        // LATER(CustomControlSurface): store the custom control-surface mappings.
        storeControllerMappings (edit);

        const auto tempFile = getTempVersionFile (editFile);

        if (! saveTempVersion (true))
            return showWriteError (edit, tempFile, warnOfFailure);

        if (forceSaveEvenIfNotModified || edit.hasChanged())
        {
            // LATER(Project): tell the edit's project (a selectable) that the edit is being saved.

            if (offerToDiscardChanges)
            {
                const auto answer = edit.engine.getUIBehaviour()
                                        .showYesNoCancelAlertBox (TRANS ("Closing Edit"),
                                                                  TRANS ("Do you want to save your changes to \"XNMX\" before closing it?")
                                                                      .replace ("XNMX", edit.getName()),
                                                                  TRANS ("Save"), TRANS ("Discard changes"), {});

                if (answer != 1)
                {
                    tempFile.deleteFile();
                    return answer == 2;
                }
            }

            if (sharedData->snapshot != nullptr)
                sharedData->snapshot->refreshAndNotify();

            if (! replaceFile (tempFile, editFile))
                return showWriteError (edit, editFile, warnOfFailure);

            edit.engine.getEngineBehaviour().editSaved (edit, editFile);
        }

        tempFile.deleteFile();

        // LATER(ProjectItem): update the length of the edit's project item and mark the item changed.

        edit.resetChangedStatus();
        return true;
    }

    bool EditFileOperations::saveAs()
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD
        const auto currentFile = edit.getEditFile();

        juce::FileChooser chooser (TRANS ("Save As") + "...", quellmark_utilities::getNextNumberedFileName (currentFile),
                                   juce::String ("*") + editFileSuffix);

        if (! chooser.browseForFileToSave (false))
            return false;

        return saveAsFile (chooser.getResult().withFileExtension (editFileSuffix));
    }

    bool EditFileOperations::saveAsFile (const juce::File& newFile)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        const auto currentFile = edit.getEditFile();

        if (newFile == currentFile)
            return save (true, false, false);

        if (newFile.existsAsFile())
        {
            const auto message = TRANS ("The file XFNX already exists. Do you want to overwrite it?")
                                     .replace ("XFNX", "\n\n" + newFile.getFullPathName() + "\n\n");

            if (! edit.engine.getUIBehaviour().showOkCancelAlertBox (TRANS ("Save Edit") + "...", message,
                                                                     TRANS ("Overwrite"), {}))
                return false;
        }

        storeControllerMappings (edit);

        // LATER(Project): an edit of a project becomes a new item of that project; today every
        // edit is saved as a loose file.
        {
            CRASH_TRACER
            const auto tempFile = getTempVersionFile (currentFile);

            if (! saveTempVersion (true))
                return showWriteError (edit, tempFile, true);

            if (sharedData->snapshot != nullptr)
                sharedData->snapshot->refreshAndNotify();

            if (! replaceFile (tempFile, newFile))
                return showWriteError (edit, newFile, true);

            edit.resetChangedStatus();
            edit.engine.getEngineBehaviour().editSaved (edit, newFile);
            edit.sendSourceFileUpdate();
            return true;
        }
    }

    //==============================================================================
    bool EditFileOperations::showWriteError (Edit& edit, const juce::File& file, bool warnUser)
    {
        logWriteError (file);

        if (! warnUser)
            return false;

        return edit.engine.getUIBehaviour().showOkCancelAlertBox (TRANS ("Save edit"), getWriteErrorMessage (edit, file),
                                                                  TRANS ("Carry on anyway"), {});
    }
}
