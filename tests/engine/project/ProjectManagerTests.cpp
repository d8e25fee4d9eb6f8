#include "engine/project/ProjectManager.h"

#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ProjectIdentifiers.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct ProjectManagerTests  : public ::testing::Test
    {
        quellmark::testing::TestEngine testEngine;
        Engine& engine = testEngine.engine;
        juce::PropertySet& values = testEngine.settings;
    };
}

TEST_F (ProjectManagerTests, AFirstStartGivesTheTwoTopFoldersWithUidsAndStoresNothing)
{
    auto folders = engine.getProjectManager().getFolders();

    ASSERT_TRUE (folders.hasType (IDs::ROOT));
    ASSERT_EQ (folders.getNumChildren(), 2);
    EXPECT_TRUE (folders.getChild (0).hasType (IDs::ACTIVE));
    EXPECT_TRUE (folders.getChild (1).hasType (IDs::LIBRARY));

    for (auto node : { folders, folders.getChild (0), folders.getChild (1) })
        EXPECT_TRUE (node[IDs::uid].toString().containsOnly ("0123456789abcdef") && node[IDs::uid].toString().isNotEmpty());

    EXPECT_FALSE (values.containsKey ("projectList"));
}

TEST_F (ProjectManagerTests, LoadsASavedListAndRepairsMissingTopFolders)
{
    values.setValue ("projectList", "<ROOT uid=\"3f2a9c10\"><LIBRARY uid=\"7b1\"><PROJECT file=\"/a/Song.quellmark\" uid=\"5\"/></LIBRARY></ROOT>");

    auto& manager = engine.getProjectManager();
    manager.loadList();
    auto folders = manager.getFolders();

    EXPECT_EQ (folders[IDs::uid].toString(), "3f2a9c10");
    ASSERT_TRUE (folders.getChild (0).hasType (IDs::ACTIVE));
    EXPECT_TRUE (folders.getChild (0)[IDs::uid].toString().isNotEmpty());
    EXPECT_EQ (folders.getChild (1)[IDs::uid].toString(), "7b1");
    EXPECT_EQ (folders.getChild (1).getChild (0)["file"].toString(), "/a/Song.quellmark");

    // Saving writes the same tree back, without the run-time project references.
    folders.getChild (1).getChild (0).setProperty (IDs::project, 42, nullptr);
    manager.saveList();
    auto stored = juce::ValueTree::fromXml (*values.getXmlValue ("projectList"));
    EXPECT_FALSE (stored.getChild (1).getChild (0).hasProperty (IDs::project));
    EXPECT_EQ (stored.getChild (1).getChild (0)[IDs::uid].toString(), "5");
}

TEST_F (ProjectManagerTests, CarriesAnOldListOverWhenThereIsNoNewOne)
{
    values.setValue ("projects", "<PROJECTS>"
                                   "<FOLDER name=\"Library Projects\"><PROJECT file=\"P1\"/><PROJECT file=\"P2\"/></FOLDER>"
                                   "<FOLDER name=\"Active Projects\"><PROJECT file=\"A1\"/></FOLDER>"
                                 "</PROJECTS>");

    auto& manager = engine.getProjectManager();
    manager.loadList();
    auto folders = manager.getFolders();

    auto library = folders.getChildWithName (IDs::LIBRARY);
    ASSERT_EQ (library.getNumChildren(), 2);
    EXPECT_EQ (library.getChild (0)["file"].toString(), "P1");
    EXPECT_EQ (library.getChild (1)["file"].toString(), "P2");
    EXPECT_EQ (folders.getChildWithName (IDs::ACTIVE).getChild (0)["file"].toString(), "A1");
    EXPECT_TRUE (library.getChild (0)[IDs::uid].toString().isNotEmpty());

    // Once a new list exists, the old one is no longer read.
    manager.saveList();
    values.setValue ("projects", "<PROJECTS><FOLDER name=\"Active Projects\"><PROJECT file=\"X\"/></FOLDER></PROJECTS>");
    manager.loadList();
    EXPECT_EQ (manager.getFolders().getChildWithName (IDs::ACTIVE).getNumChildren(), 1);
}
