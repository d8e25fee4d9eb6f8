#include "engine/utilities/TemporaryFileManager.h"

#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/engine/utilities/MemoryPropertyStorage.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct NoDevices  : public EngineBehaviour
    {
        bool openDevicesAtStartup() override    { return false; }
    };

    struct TemporaryFileManagerTests  : public ::testing::Test
    {
        juce::File cacheFolder { quellmark::testing::createTemporaryFolder ("cache") };
        juce::PropertySet values;
        Engine engine { std::make_unique<quellmark::testing::MemoryPropertyStorage> (values, cacheFolder),
                        nullptr, std::make_unique<NoDevices>() };

        static juce::File makeFile (const juce::File& f, double daysSinceAccess)
        {
            f.getParentDirectory().createDirectory();
            f.replaceWithText ("x");
            f.setLastAccessTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (daysSinceAccess));
            return f;
        }
    };
}

TEST_F (TemporaryFileManagerTests, ChoosesTheFolderFromTheSetting)
{
    auto blocker = cacheFolder.getChildFile ("aFile");
    blocker.replaceWithText ("not a folder");
    auto elsewhere = quellmark::testing::createTemporaryFolder ("elsewhere").getChildFile ("temps");

    struct Case { juce::String setting; juce::File expected; bool settingKept; };

    const Case cases[] = {
        { {},                                 cacheFolder.getChildFile ("Temporary"), false },
        { "  ",                               cacheFolder.getChildFile ("Temporary"), false },
        { "MyTemp",                           cacheFolder.getChildFile ("MyTemp"),    true },
        { elsewhere.getFullPathName(),        elsewhere,                              true },
        { "aFile/cannotBeMade",               cacheFolder.getChildFile ("Temporary"), false },
    };

    for (auto& c : cases)
    {
        if (c.setting.isEmpty())
            values.removeValue ("tempDirectory");
        else
            values.setValue ("tempDirectory", c.setting);

        TemporaryFileManager manager (engine);
        EXPECT_EQ (manager.getTempDirectory(), c.expected) << c.setting;
        EXPECT_TRUE (manager.getTempDirectory().isDirectory()) << c.setting;
        EXPECT_EQ (values.containsKey ("tempDirectory"), c.settingKept) << c.setting;
    }
}

TEST_F (TemporaryFileManagerTests, StoresTheUsersChoiceRelativeWhenItCan)
{
    auto& manager = engine.getTemporaryFileManager();
    auto outside = quellmark::testing::createTemporaryFolder ("outside");

    EXPECT_TRUE (manager.setTempDirectory (cacheFolder.getChildFile ("Inside")));
    EXPECT_EQ (values.getValue ("tempDirectory"), "Inside");
    EXPECT_EQ (manager.getTempDirectory(), cacheFolder.getChildFile ("Inside"));

    EXPECT_TRUE (manager.setTempDirectory (outside));
    EXPECT_EQ (values.getValue ("tempDirectory"), outside.getFullPathName());

    // Choosing the default folder forgets the choice rather than storing the path.
    EXPECT_TRUE (manager.setTempDirectory (manager.getDefaultTempDirectory()));
    EXPECT_FALSE (values.containsKey ("tempDirectory"));
    EXPECT_EQ (manager.getTempDirectory(), cacheFolder.getChildFile ("Temporary"));
}

TEST_F (TemporaryFileManagerTests, UniqueTempFilesDiffer)
{
    auto& manager = engine.getTemporaryFileManager();
    auto a = manager.getUniqueTempFile ("temp_", ".wav");
    a.create();
    auto b = manager.getUniqueTempFile ("temp_", ".wav");

    EXPECT_NE (a, b);
    EXPECT_FALSE (b.exists());
    EXPECT_EQ (b.getParentDirectory(), manager.getTempDirectory());
    EXPECT_TRUE (b.getFileName().startsWith ("temp_"));
    EXPECT_EQ (b.getFileExtension(), ".wav");
}

// The folder may be one the user also keeps their own files in: only what the
// manager names itself is ever deleted.
TEST_F (TemporaryFileManagerTests, CleanUpDeletesOnlyItsOwnUnneededFiles)
{
    auto home = quellmark::testing::createTemporaryFolder ("home");
    auto& manager = engine.getTemporaryFileManager();
    ASSERT_TRUE (manager.setTempDirectory (home));

    struct Case { const char* path; double days; bool kept; };

    const Case cases[] = {
        // the manager's own files
        { "temp_1.tmp",                   0,   false },
        { "render_1.wav",                 61,  false },
        { "render_2.wav",                 2,   true },
        { "preview_1_2.wav",              100, true },
        { "edit_1_2/freeze_1_2_out.freeze", 61, false },
        { "edit_3_4/proxy_5.wav",         0,   true },
        { "edit_3_4/comp_0_7_9.wav",      90,  false },
        // the user's files, however old and whatever their names
        { "notes.txt",                    400, true },
        { "Documents/render_old.wav",     400, true },
        { "Documents/temp_draft.txt",     400, true },
        { "clip_holiday.mov",             400, true },
        { "edit_photos/pic.jpg",          400, true },
        { "edit_photos/temp_pic.jpg",     400, true },
    };

    for (auto& c : cases)
        makeFile (home.getChildFile (c.path), c.days);

    home.getChildFile ("edit_5_6").createDirectory();

    manager.cleanUp();

    for (auto& c : cases)
        EXPECT_EQ (home.getChildFile (c.path).existsAsFile(), c.kept) << c.path;

    // Edit folders left empty go; those holding anything stay.
    EXPECT_FALSE (home.getChildFile ("edit_1_2").exists());
    EXPECT_FALSE (home.getChildFile ("edit_5_6").exists());
    EXPECT_TRUE (home.getChildFile ("edit_3_4").isDirectory());
    EXPECT_TRUE (home.getChildFile ("edit_photos").isDirectory());
}

TEST_F (TemporaryFileManagerTests, CleanUpDeletesTheOldestFirstWhenThereAreTooMany)
{
    auto& manager = engine.getTemporaryFileManager();
    auto folder = manager.getTempDirectory();

    for (int i = 0; i < 1002; ++i)
        makeFile (folder.getChildFile ("render_" + juce::String (i) + ".wav"), 2.0 + (i == 500 ? 3 : 0) + (i == 7 ? 2 : 0));

    manager.cleanUp();

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1000);
    EXPECT_FALSE (folder.getChildFile ("render_500.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("render_7.wav").exists());
}
