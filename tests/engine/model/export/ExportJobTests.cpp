#include "engine/model/edit/EditFileOperations.h"
#include "engine/model/export/ExportJob.h"
#include "engine/model/export/ExportSectionMap.h"
#include "engine/project/ProjectManager.h"
#include "tests/common/TestHelpers.h"
#include "tests/engine/model/edit/EditFileTestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    // Stands in for a clip or plugin that uses media.
    struct MediaUser  : public Exportable
    {
        juce::Array<ItemReference> getReferencedItems() override   { return refs; }

        void reassignReferencedItem (const ItemReference& ref, ProjectItemID newID, double newStart) override
        {
            reassigned.add ({ ref.itemID, newID, newStart });
        }

        struct Reassignment
        {
            ProjectItemID from, to;
            double start;
        };

        juce::Array<ItemReference> refs;
        juce::Array<Reassignment> reassigned;
    };

    struct ExportTests  : public ::testing::Test
    {
        juce::File folder { quellmark::testing::createTemporaryFolder ("export") };
        quellmark::testing::EditFileTestEngine fixture;
        Engine& engine { fixture.engine };

        Project::Ptr source { new Project (engine, 0x10, folder.getChildFile ("src").getChildFile ("Source.qmkproj")) };
        Project::Ptr destination { new Project (engine, 0x20, folder.getChildFile ("dst").getChildFile ("Copy.qmkproj")) };

        ProjectItem::Ptr addItem (Project& p, const juce::String& fileName)
        {
            return p.createNewItem (p.getProjectFile().getParentDirectory().getChildFile (fileName),
                                    ProjectItem::waveItemType, fileName, {}, ProjectItem::imported, false);
        }
    };
}

//==============================================================================
TEST_F (ExportTests, SectionFileNamesFollowTheSectionThatHoldsTheTime)
{
    auto drums = addItem (*source, "drums.wav");
    auto plain = addItem (*source, "drums");
    ExportSectionMap map (engine);

    for (auto id : { drums->getID(), plain->getID() })
    {
        map.addSection (id, 0.0, 10.0);
        map.addSection (id, 20.0, 30.0);
    }

    struct Case { ProjectItemID id; double time; const char* name; double start, length; };
    const Case cases[] = {
        { drums->getID(), 5.0,      "drums.wav",   0.0,  10.0 },
        { drums->getID(), -3.0,     "drums.wav",   0.0,  10.0 },
        { drums->getID(), 25.0,     "drums_1.wav", 20.0, 10.0 },
        { drums->getID(), 19.9995,  "drums_1.wav", 20.0, 10.0 },
        { drums->getID(), 15.0,     "",            -1.0, -1.0 },
        { plain->getID(), 25.0,     "drums_1",     20.0, 10.0 },
        { ProjectItemID (0x10, 99), 5.0, "",       -1.0, -1.0 },
    };

    for (auto& c : cases)
    {
        double start = -1.0, length = -1.0;
        EXPECT_EQ (map.getSectionFileName (c.id, c.time, start, length), c.name) << c.time;
        EXPECT_EQ (start, c.start) << c.time;
        EXPECT_EQ (length, c.length) << c.time;
    }
}

TEST_F (ExportTests, SectionsThatOverlapOrTouchMerge)
{
    auto drums = addItem (*source, "drums.wav");
    ExportSectionMap map (engine);
    map.addSection (drums->getID(), 0.0, 10.0);
    map.addSection (drums->getID(), 20.0, 30.0);
    map.addSection (drums->getID(), 40.0, 50.0);
    map.addSection (drums->getID(), 5.0, 12.0);      // grows the first
    map.addSection (drums->getID(), 12.0, 20.0);     // touches both ends: joins the first two
    EXPECT_EQ (map.getNumSections (drums->getID()), 2);

    double start = 0.0, length = 0.0;
    EXPECT_EQ (map.getSectionFileName (drums->getID(), 25.0, start, length), "drums.wav");
    EXPECT_EQ (start, 0.0);
    EXPECT_EQ (length, 30.0);
    EXPECT_EQ (map.getSectionFileName (drums->getID(), 45.0, start, length), "drums_1.wav");
}

//==============================================================================
TEST_F (ExportTests, ReferencesMoveToTheSectionCopyOrToANewUnusedID)
{
    auto drums = addItem (*source, "drums.wav");
    auto bass = addItem (*source, "bass.wav");
    const auto existing = addItem (*destination, "existing.wav")->getID();

    ExportSectionMap map (engine);
    map.addSection (drums->getID(), 10.0, 25.0);

    auto edit = fixture.createEdit (folder.getChildFile ("dst").getChildFile ("Song.quellmarkedit"));
    ExportJob job (*edit, destination, map);
    MediaUser user;

    ASSERT_TRUE (job.reassignReference (user, { drums->getID(), 12.0, 3.0 }).wasOk());
    ASSERT_TRUE (job.reassignReference (user, { bass->getID(), 4.0, 1.0 }).wasOk());
    ASSERT_EQ (user.reassigned.size(), 2);

    auto copy = destination->getProjectItemForFile (destination->getProjectFile().getSiblingFile ("drums.wav"));
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (user.reassigned[0].to, copy->getID());
    EXPECT_EQ (user.reassigned[0].start, 10.0);

    const auto newID = user.reassigned[1].to;
    EXPECT_EQ (newID.getProjectID(), 0x20);
    EXPECT_GE (newID.getItemID(), 0);
    EXPECT_LT (newID.getItemID(), 67108863);
    EXPECT_NE (newID, existing);
    EXPECT_NE (newID, copy->getID());
    EXPECT_EQ (user.reassigned[1].start, 0.0);

    // The same draw twice still gives two different ids.
    juce::Random generator (1234);
    ExportJob seeded (*edit, destination, map, generator);
    const auto first = seeded.createUnusedItemID();
    generator.setSeed (1234);
    EXPECT_NE (seeded.createUnusedItemID(), first);
}

TEST_F (ExportTests, ACopyThatCannotBeAddedFailsTheExportAndKeepsTheReference)
{
    auto drums = addItem (*source, "drums.wav");
    ExportSectionMap map (engine);
    map.addSection (drums->getID(), 0.0, 10.0);
    destination->setReadOnly (true);

    auto edit = fixture.createEdit (folder.getChildFile ("Song.quellmarkedit"));
    ExportJob job (*edit, destination, map);
    MediaUser user;

    const auto result = job.reassignReference (user, { drums->getID(), 2.0, 1.0 });
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("drums.wav"));
    EXPECT_TRUE (user.reassigned.isEmpty());
}

TEST_F (ExportTests, TheExportedEditIsSavedFromTheJobThreadEvenWhenUnchanged)
{
    const auto editFile = folder.getChildFile ("Song.quellmarkedit");
    auto edit = fixture.createEdit (editFile);
    ASSERT_TRUE (EditFileOperations (*edit).save (false, true, false));
    ASSERT_TRUE (editFile.deleteFile());

    ExportSectionMap map (engine);
    ExportJob job (*edit, destination, map);
    std::atomic<bool> done { false };
    juce::Result result = juce::Result::fail ("not run");

    juce::Thread::launch ([&] { result = job.reassignReferencesAndSave(); done = true; });

    for (int i = 0; i < 500 && ! done; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_TRUE (done);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (editFile.existsAsFile());
    EXPECT_TRUE (fixture.ui.questions.isEmpty());
}

TEST_F (ExportTests, AnEditThatCannotBeSavedFailsTheExport)
{
    auto edit = fixture.createEdit ({});
    ExportSectionMap map (engine);
    ExportJob job (*edit, destination, map);

    EXPECT_TRUE (job.saveEdit().failed());
    EXPECT_TRUE (job.reassignReferencesAndSave().failed());
}
