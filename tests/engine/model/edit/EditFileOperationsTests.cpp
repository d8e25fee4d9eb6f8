#include <gtest/gtest.h>

#include "engine/model/edit/EditFileOperations.h"
#include "engine/model/edit/ThreadedEditFileWriter.h"
#include "tests/engine/model/edit/EditFileTestEngine.h"

namespace quellmark::testing
{
    using engine::EditFileOperations;
    using engine::ThreadedEditFileWriter;

    namespace
    {
        /** Writes to the file it is given but refuses everything after the first bytes,
            as a write that dies part-way would. */
        struct FailingStream  : public juce::FileOutputStream
        {
            FailingStream (const juce::File& f, size_t bytesAllowed)  : juce::FileOutputStream (f), allowed (bytesAllowed) {}

            bool write (const void* data, size_t numBytes) override
            {
                const auto n = std::min (numBytes, allowed);
                allowed -= n;
                juce::FileOutputStream::write (data, n);
                return n == numBytes;
            }

            size_t allowed;
        };

        ThreadedEditFileWriter::OutputStreamFactory failAfter (size_t bytes)
        {
            return [bytes] (const juce::File& f) { return std::make_unique<FailingStream> (f, bytes); };
        }

        juce::ValueTree readBinary (const juce::File& f)
        {
            juce::FileInputStream in (f);
            return in.openedOk() ? juce::ValueTree::readFromStream (in) : juce::ValueTree();
        }

        juce::ValueTree readXml (const juce::File& f)
        {
            auto xml = juce::parseXML (f);
            return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
        }

        void change (engine::Edit& edit, int value)
        {
            edit.state.setProperty ("testValue", value, nullptr);
        }

        struct EditFileOperationsTest  : public ::testing::Test
        {
            void TearDown() override
            {
                if (auto writer = ThreadedEditFileWriter::getSharedEditFileWriter())
                    writer->setOutputStreamFactory ({});
            }

            juce::File folder { createTemporaryFolder ("edit-files") };
            juce::File editFile { folder.getChildFile ("Song 2.quellmarkedit") };
            juce::File tempFile { folder.getChildFile (".tmp_Song 2") };
            EditFileTestEngine fixture;
        };
    }

    //==============================================================================
    TEST (EditFileOperationsNames, TempVersionNameIsDotTmpAndNameWithoutExtension)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

        const std::pair<const char*, const char*> cases[] = {
            { "My Song.quellmarkedit", ".tmp_My Song" },
            { "Take.2.quellmarkedit", ".tmp_Take.2" },
            { "Mix", ".tmp_Mix" },
            { ".hidden", ".tmp_.hidden" },
        };

        for (auto& [name, expected] : cases)
            EXPECT_EQ (EditFileOperations::getTempVersionFile (folder.getChildFile (name)), folder.getChildFile (expected)) << name;

        EXPECT_EQ (EditFileOperations::getTempVersionFile ({}), juce::File());
    }

    //==============================================================================
    TEST_F (EditFileOperationsTest, SaveWritesXmlThatLoadsBackToAnEqualTree)
    {
        auto edit = fixture.createEdit (editFile);
        juce::ValueTree track ("TRACK");
        track.setProperty ("name", "Bass & \"Drums\"", nullptr);
        track.setProperty ("volume", 0.25, nullptr);
        edit->state.appendChild (track, nullptr);
        ASSERT_TRUE (edit->hasChanged());

        EditFileOperations ops (*edit);
        EXPECT_TRUE (ops.save (true, false, false));

        const auto text = editFile.loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml"));
        EXPECT_TRUE (text.contains ("\r\n"));
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
        EXPECT_TRUE (readXml (editFile).isEquivalentTo (edit->state));

        EXPECT_FALSE (tempFile.exists());
        EXPECT_FALSE (edit->hasChanged());
        EXPECT_EQ (fixture.behaviour.savedFiles, juce::Array<juce::File> { editFile });
    }

    TEST_F (EditFileOperationsTest, SavesWriteTheControllerMappingsEvenWhenTheirChildIsMissing)
    {
        auto edit = fixture.createEdit (editFile);
        const juce::Identifier mappingsType ("CONTROLLERMAPPINGS");
        const auto copyFile = folder.getChildFile ("Copy.quellmarkedit");

        // Once with no CONTROLLERMAPPINGS child, saved in place; once with a stale mapping
        // in it, saved under a new name.
        for (const bool saveAs : { false, true })
        {
            edit->state.removeChild (edit->state.getChildWithName (mappingsType), nullptr);

            if (saveAs)
                edit->state.getOrCreateChildWithName (mappingsType, nullptr).appendChild (juce::ValueTree ("MAP"), nullptr);

            change (*edit, saveAs ? 2 : 1);

            EditFileOperations ops (*edit);
            EXPECT_TRUE (saveAs ? ops.saveAsFile (copyFile) : ops.save (true, false, false));

            // The edit holds no live mapping, so the child is written, and written empty.
            const auto written = readXml (saveAs ? copyFile : editFile).getChildWithName (mappingsType);
            EXPECT_TRUE (written.isValid()) << saveAs;
            EXPECT_EQ (written.getNumChildren(), 0) << saveAs;
        }
    }

    TEST_F (EditFileOperationsTest, AutosaveQueuesABinaryTempVersionThatLoadsLikeTheXml)
    {
        auto edit = fixture.createEdit (editFile);
        EditFileOperations ops (*edit);

        edit->resetChangedStatus();
        EXPECT_TRUE (ops.saveTempVersion (false));     // unchanged: nothing to write
        ThreadedEditFileWriter::getSharedEditFileWriter()->waitForPendingWrites();
        EXPECT_FALSE (tempFile.exists());

        change (*edit, 1);
        EXPECT_FALSE (ops.saveTempVersion (false));    // queued; its outcome reaches no caller
        const auto stateWhenQueued = edit->state.createCopy();
        change (*edit, 2);                             // later changes don't reach the queued copy

        ThreadedEditFileWriter::getSharedEditFileWriter()->waitForPendingWrites();
        const auto binary = readBinary (tempFile);
        EXPECT_TRUE (binary.isEquivalentTo (stateWhenQueued));

        change (*edit, 1);
        EXPECT_TRUE (ops.saveTempVersion (true));      // forced: XML, written at once
        EXPECT_TRUE (readXml (tempFile).isEquivalentTo (binary));
    }

    TEST_F (EditFileOperationsTest, WriterWritesQueuedTreesInOrderAndTheLaterOneOfAFileWins)
    {
        auto writer = ThreadedEditFileWriter::getSharedEditFileWriter();
        const auto a = folder.getChildFile ("a"), b = folder.getChildFile ("b");

        juce::ValueTree first ("EDIT"), second ("EDIT"), third ("EDIT");
        first.setProperty ("n", 1, nullptr);
        second.setProperty ("n", 2, nullptr);
        third.setProperty ("n", 3, nullptr);

        writer->addToQueue (first, a);
        writer->addToQueue (second, b);
        writer->addToQueue (third, a);
        writer->waitForPendingWrites();

        EXPECT_TRUE (readBinary (a).isEquivalentTo (third));
        EXPECT_TRUE (readBinary (b).isEquivalentTo (second));
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
    }

    //==============================================================================
    TEST_F (EditFileOperationsTest, AFailedBackgroundWriteKeepsTheOldFileAndTellsTheUser)
    {
        auto edit = fixture.createEdit (editFile);
        EditFileOperations ops (*edit);
        ASSERT_TRUE (tempFile.replaceWithText ("old autosave"));

        ThreadedEditFileWriter::getSharedEditFileWriter()->setOutputStreamFactory (failAfter (40));
        change (*edit, 1);
        ops.saveTempVersion (false);
        ThreadedEditFileWriter::getSharedEditFileWriter()->waitForPendingWrites();

        EXPECT_EQ (tempFile.loadFileAsString(), "old autosave");
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);  // no half-written sibling

        EXPECT_TRUE (runDispatchLoopUntil ([this] { return ! fixture.ui.alerts.isEmpty(); }));
        EXPECT_TRUE (fixture.ui.alerts[0].startsWith ("Save edit: Unable to save edit \"\" to file: " + tempFile.getFullPathName()));
    }

    TEST_F (EditFileOperationsTest, ASaveThatDiesPartWayNeverLeavesAMissingOrHalfWrittenEditFile)
    {
        auto edit = fixture.createEdit (editFile);
        change (*edit, 1);

        {
            EditFileOperations ops (*edit);
            ASSERT_TRUE (ops.save (true, true, false));
        }

        const auto savedText = editFile.loadFileAsString();
        change (*edit, 2);

        EditFileOperations ops (*edit);
        ThreadedEditFileWriter::getSharedEditFileWriter()->setOutputStreamFactory (failAfter (100));

        fixture.ui.okAnswer = false;
        EXPECT_FALSE (ops.save (true, false, false));
        EXPECT_EQ (editFile.loadFileAsString(), savedText);
        EXPECT_TRUE (edit->hasChanged());
        ASSERT_EQ (fixture.ui.questions.size(), 1);
        EXPECT_EQ (fixture.ui.questions[0].title, "Save edit");
        EXPECT_TRUE (fixture.ui.questions[0].message.contains (tempFile.getFullPathName()));

        fixture.ui.okAnswer = true;                   // "Carry on anyway"
        EXPECT_TRUE (ops.save (true, false, false));
        EXPECT_EQ (editFile.loadFileAsString(), savedText);

        ThreadedEditFileWriter::getSharedEditFileWriter()->setOutputStreamFactory ({});
        EXPECT_TRUE (ops.save (false, false, false));
        EXPECT_TRUE (readXml (editFile).isEquivalentTo (edit->state));
    }

    //==============================================================================
    TEST_F (EditFileOperationsTest, PurgingARecordDropsItsPendingWriteAndDeletesTheTempVersion)
    {
        auto writer = ThreadedEditFileWriter::getSharedEditFileWriter();
        juce::WaitableEvent release, blocked;
        std::atomic<bool> blockNext { true };

        writer->setOutputStreamFactory ([&] (const juce::File& f) -> std::unique_ptr<juce::OutputStream>
        {
            if (blockNext.exchange (false))
            {
                blocked.signal();
                release.wait (10000);
            }

            return std::make_unique<juce::FileOutputStream> (f);
        });

        writer->addToQueue (juce::ValueTree ("EDIT"), folder.getChildFile ("other"));
        ASSERT_TRUE (blocked.wait (10000));

        auto edit = fixture.createEdit (editFile);
        ASSERT_TRUE (tempFile.replaceWithText ("old autosave"));

        {
            EditFileOperations ops (*edit);
            change (*edit, 1);
            ops.saveTempVersion (false);               // stuck behind the blocked write
        }

        EXPECT_FALSE (tempFile.exists());
        release.signal();
        writer->waitForPendingWrites();
        EXPECT_FALSE (tempFile.exists());              // no stale copy written afterwards
        EXPECT_TRUE (folder.getChildFile ("other").existsAsFile());
    }

    TEST_F (EditFileOperationsTest, OperationsOfOneEditShareOneRecordUntilTheLastGoes)
    {
        auto edit = fixture.createEdit (editFile);

        {
            EditFileOperations first (*edit);
            EditFileOperations second (*edit);
            const auto made = second.getLastWriteTime();

            while (juce::Time::currentTimeMillis() == made)
                juce::Thread::yield();

            ASSERT_TRUE (first.writeToFile (tempFile, false));
            EXPECT_GT (second.getLastWriteTime(), made);
            EXPECT_TRUE (tempFile.existsAsFile());
        }

        EXPECT_FALSE (tempFile.exists());

        const auto before = juce::Time::currentTimeMillis();
        EditFileOperations third (*edit);
        EXPECT_GE (third.getLastWriteTime(), before);
    }

    //==============================================================================
    TEST_F (EditFileOperationsTest, ClosingQuestionDiscardsOrCancelsWithoutTouchingTheEditFile)
    {
        auto edit = fixture.createEdit (editFile);
        ASSERT_TRUE (editFile.replaceWithText ("saved before"));
        change (*edit, 1);
        EditFileOperations ops (*edit);

        const std::pair<int, bool> answers[] = { { 2, true }, { 0, false } };

        for (auto [answer, expected] : answers)
        {
            fixture.ui.yesNoCancelAnswer = answer;
            EXPECT_EQ (ops.save (true, false, true), expected) << answer;
            EXPECT_EQ (editFile.loadFileAsString(), "saved before");
            EXPECT_FALSE (tempFile.exists());
            EXPECT_TRUE (edit->hasChanged());
        }

        EXPECT_EQ (fixture.ui.questions[0].title, "Closing Edit");
    }

    TEST_F (EditFileOperationsTest, SaveWithoutAFileOrUnchangedLeavesTheEditFileAlone)
    {
        auto loose = fixture.createEdit ({});
        EXPECT_FALSE (EditFileOperations (*loose).save (true, true, false));

        auto edit = fixture.createEdit (editFile);
        ASSERT_TRUE (editFile.replaceWithText ("saved before"));
        edit->resetChangedStatus();

        EXPECT_TRUE (EditFileOperations (*edit).save (true, false, false));
        EXPECT_EQ (editFile.loadFileAsString(), "saved before");
        EXPECT_FALSE (tempFile.exists());
    }

    TEST_F (EditFileOperationsTest, SaveAsAsksBeforeOverwritingAnExistingFile)
    {
        auto edit = fixture.createEdit (editFile);
        const auto other = folder.getChildFile ("Other.quellmarkedit");
        ASSERT_TRUE (other.replaceWithText ("someone else's"));
        EditFileOperations ops (*edit);

        fixture.ui.okAnswer = false;
        EXPECT_FALSE (ops.saveAsFile (other));
        EXPECT_EQ (other.loadFileAsString(), "someone else's");
        ASSERT_EQ (fixture.ui.questions.size(), 1);
        EXPECT_TRUE (fixture.ui.questions[0].message.contains ("\n\n" + other.getFullPathName() + "\n\n"));

        fixture.ui.okAnswer = true;
        EXPECT_TRUE (ops.saveAsFile (other));
        EXPECT_TRUE (readXml (other).isEquivalentTo (edit->state));
        EXPECT_FALSE (tempFile.exists());
        EXPECT_FALSE (edit->hasChanged());
    }
}
