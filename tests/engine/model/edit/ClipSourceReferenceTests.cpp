#include "engine/model/edit/ClipSourceReference.h"
#include "engine/project/Project.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    struct ClipSourceReferenceTests  : public ::testing::Test
    {
        ClipSourceReferenceTests()
        {
            Edit::CreationOptions options { testEngine.engine, juce::ValueTree (IDs::EDIT) };
            options.editProjectItemID = ProjectItemID (projectID, 1);
            options.editFileGetter = [this] { return folder.getChildFile ("song.edit"); };
            edit = std::make_unique<Edit> (options);
            reference = std::make_unique<ClipSourceReference> (*edit, clipState, IDs::source);
        }

        ~ClipSourceReferenceTests() override
        {
            reference.reset();
            edit.reset();
        }

        juce::File makeFile (const juce::String& name) const
        {
            auto f = folder.getChildFile (name);
            f.getParentDirectory().createDirectory();
            f.replaceWithText ("x");
            return f;
        }

        static constexpr int projectID = 0x1a2b;
        quellmark::testing::TestEngine testEngine;
        juce::File folder = quellmark::testing::createTemporaryFolder ("clip-source");
        Project::Ptr project = new Project (testEngine.engine, projectID, folder.getChildFile ("p.project"));
        std::unique_ptr<Edit> edit;
        juce::ValueTree clipState { IDs::AUDIOCLIP };
        std::unique_ptr<ClipSourceReference> reference;
    };
}

TEST_F (ClipSourceReferenceTests, RelativePathsAreTakenFromTheEditFileAndResolveToTheSameFile)
{
    for (auto name : { "take.wav", "audio/take.wav" })
    {
        const auto file = folder.getChildFile (name);
        const auto text = getSourceTextForFile (*edit, file, true);
        EXPECT_TRUE (text.startsWith ("../")) << text;
        EXPECT_EQ (Edit::resolveSourceFile (*edit, text), file);

        reference->setToFile (file, true);
        EXPECT_EQ (reference->source.get(), text);
        EXPECT_EQ (reference->getFile(), file);
    }

    EXPECT_EQ (getSourceTextForFile (*edit, folder.getChildFile ("take.wav"), false),
               folder.getChildFile ("take.wav").getFullPathName());
    EXPECT_EQ (Edit::resolveSourceFile (*edit, {}), juce::File());

    // An edit without a file has nothing to be relative to: the full path is kept.
    auto withoutFile = testEngine.createEdit();
    EXPECT_EQ (getSourceTextForFile (*withoutFile, folder.getChildFile ("take.wav"), true),
               folder.getChildFile ("take.wav").getFullPathName());
}

TEST_F (ClipSourceReferenceTests, ProjectItemIDsResolveThroughTheProjectAndOtherTextsArePaths)
{
    const auto file = makeFile ("item.wav");
    auto item = project->createNewItem (file, ProjectItem::waveItemType, "item", {}, ProjectItem::imported, false);
    ASSERT_NE (item, nullptr);

    EXPECT_EQ (Edit::resolveSourceFile (*edit, item->getID().toString()), file);
    EXPECT_EQ (Edit::resolveSourceFile (*edit, item->getID().toStringSuitableForFilename()), file);
    EXPECT_EQ (Edit::resolveSourceFile (*edit, ProjectItemID (0x777, 3).toString()), juce::File());   // unknown item

    // Id 0, and anything with a character other than hex digits and one separator, is a path.
    EXPECT_EQ (Edit::resolveSourceFile (*edit, "0/0"), folder.getChildFile ("0/0"));
    EXPECT_EQ (Edit::resolveSourceFile (*edit, "a.b/c"), folder.getChildFile ("a.b/c"));

    reference->source = item->getID().toString();
    EXPECT_EQ (reference->getSourceProjectItemID(), item->getID());
    EXPECT_EQ (reference->getSourceProjectItem(), item);
    reference->source = "take.wav";
    EXPECT_TRUE (reference->getSourceProjectItemID().isInvalid());
    EXPECT_EQ (reference->getSourceProjectItem(), nullptr);
}

TEST_F (ClipSourceReferenceTests, PointingAtProjectItemsRestartsPlaybackOnlyWhenTheFileChanges)
{
    auto first = project->createNewItem (makeFile ("a.wav"), ProjectItem::waveItemType, "a", {}, ProjectItem::imported, false);
    reference->setToProjectItem (first->getID());
    EXPECT_TRUE (edit->isPlaybackRestartPending());
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([this] { return ! edit->isPlaybackRestartPending(); }));

    edit->getUndoManager().clearUndoHistory();
    reference->setToProjectItem (first->getID());
    EXPECT_FALSE (edit->isPlaybackRestartPending());
    EXPECT_FALSE (edit->getUndoManager().canUndo());

    // A file already in the project reuses its item.
    const auto b = makeFile ("b.wav");
    auto second = project->createNewItem (b, ProjectItem::waveItemType, "b", {}, ProjectItem::imported, false);
    const auto itemsBefore = project->getNumProjectItems();
    reference->setToFileInProject (b);
    EXPECT_EQ (reference->getSourceProjectItemID(), second->getID());
    EXPECT_EQ (project->getNumProjectItems(), itemsBefore);

    // An item that lost its file is given the new one instead of a new item.
    second->setSourceFile ({});
    const auto c = makeFile ("c.wav");
    reference->setToFileInProject (c);
    EXPECT_EQ (reference->getSourceProjectItemID(), second->getID());
    EXPECT_EQ (second->getSourceFile(), c);
    EXPECT_EQ (project->getNumProjectItems(), itemsBefore);

    // A path source gets a new item named after the file.
    reference->setToFile (c, false);
    const auto d = makeFile ("d.take.wav");
    reference->setToFileInProject (d);
    auto made = reference->getSourceProjectItem();
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->getName(), "d.take");
    EXPECT_EQ (made->getCategory(), (int) ProjectItem::imported);
    EXPECT_EQ (reference->getFile(), d);
}

TEST_F (ClipSourceReferenceTests, AnEditOutsideAnyProjectKeepsAPathSource)
{
    auto outside = testEngine.createEdit();
    juce::ValueTree state (IDs::AUDIOCLIP);
    ClipSourceReference outsideReference (*outside, state, IDs::source);
    outsideReference.setToFile (folder.getChildFile ("x.wav"), false);
    outsideReference.setToFileInProject (makeFile ("y.wav"));
    EXPECT_EQ (outsideReference.getFile(), folder.getChildFile ("x.wav"));
}

TEST_F (ClipSourceReferenceTests, AnEditOfAProjectItemTakesTheItemsNameAndFile)
{
    const auto editFile = makeFile ("songs/tune.edit");
    auto item = project->createNewItem (editFile, ProjectItem::editItemType, "Tune", {}, ProjectItem::imported, false);
    ASSERT_NE (item, nullptr);

    Edit itemEdit (Edit::CreationOptions { testEngine.engine, juce::ValueTree (IDs::EDIT), item->getID() });
    EXPECT_EQ (itemEdit.getName(), "Tune");
    EXPECT_EQ (itemEdit.getEditFile(), editFile);
    EXPECT_EQ (itemEdit.getSelectableDescription(), TRANS ("Edit") + " - \"Tune\"");

    // A relative source path is taken from the item's file.
    EXPECT_EQ (Edit::resolveSourceFile (itemEdit, "take.wav"), editFile.getSiblingFile ("take.wav"));

    // An edit whose item is in no open project has neither.
    Edit loose (Edit::CreationOptions { testEngine.engine, juce::ValueTree (IDs::EDIT), ProjectItemID (projectID + 1, 1) });
    EXPECT_TRUE (loose.getName().isEmpty());
    EXPECT_EQ (loose.getEditFile(), juce::File());
}
