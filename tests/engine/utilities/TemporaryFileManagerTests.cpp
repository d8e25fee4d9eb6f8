#include "engine/utilities/TemporaryFileManager.h"

#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"
#include "tests/common/AudioTestHelpers.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct TemporaryFileManagerTests  : public ::testing::Test
    {
        quellmark::testing::TestEngine testEngine;
        Engine& engine = testEngine.engine;
        juce::PropertySet& values = testEngine.settings;
        juce::File cacheFolder = testEngine.settingsFolder;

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

//==============================================================================
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "tests/common/TestEngine.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

namespace
{
    struct EditTemporaryFilesTests  : public ::testing::Test
    {
        EditTemporaryFilesTests()
        {
            juce::ValueTree state (IDs::EDIT);
            state.appendChild (juce::ValueTree (IDs::TRACK), nullptr);
            edit = testEngine.createEdit (state);
            edit->setProjectItemID (ProjectItemID (0x1a, 0x2b));
            track = getFirstAudioTrack (*edit);
        }

        Clip* addClip()
        {
            return insertNewClip (*track, TrackItem::Type::midi, "clip",
                                  TimeRange (TimePosition(), TimePosition::fromUnits (1.0)));
        }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit;
        AudioTrack* track = nullptr;
    };
}

TEST_F (EditTemporaryFilesTests, FilesAreNamedAfterTheEditItsItemsAndTheHash)
{
    ASSERT_NE (track, nullptr);
    auto clip = addClip();
    ASSERT_NE (clip, nullptr);

    const auto folder = edit->getTempDirectory (false);
    EXPECT_EQ (folder, testEngine.engine.getTemporaryFileManager().getTempDirectory().getChildFile ("edit_1a_2b"));
    EXPECT_FALSE (folder.exists());     // only made when a file in it is asked for

    const auto clipID = clip->itemID.toString();
    const auto trackID = track->itemID.toString();

    const std::pair<juce::File, juce::String> cases[] = {
        { TemporaryFileManager::getProxyFile (*edit, 0xabcull).getFile(),                            "proxy_abc.wav" },
        { TemporaryFileManager::getProxyFile (*edit, 0xffffffffffffffffull).getFile(),               "proxy_ffffffffffffffff.wav" },
        { TemporaryFileManager::getFileForCachedRender (*edit, "render_", 255).getFile(),            "render_ff.wav" },
        { TemporaryFileManager::getCompFile (*clip, 0x10).getFile(),                                 "comp_0_" + clipID + "_10.wav" },
        { TemporaryFileManager::getFileForClipRender (*clip, "clip_", 0x0f).getFile(),               "clip_0_" + clipID + "_f.wav" },
        { getFreezeFileForTrack (*track),                                                            "trackFreeze_0_" + trackID + ".freeze" },
    };

    for (auto& [file, name] : cases)
    {
        EXPECT_EQ (file.getFileName(), name);
        EXPECT_EQ (file.getParentDirectory(), folder);
    }

    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (EditTemporaryFilesTests, FreezeFilesCarryTheOutputDeviceID)
{
    EXPECT_EQ (TemporaryFileManager::getFreezeFilePrefix (*edit), "freeze_1a_2b_");

    const auto folder = edit->getTempDirectory (true);
    folder.getChildFile ("freeze_1a_2b_out 1.freeze").replaceWithText ("x");
    folder.getChildFile ("freeze_1a_2c_out2.freeze").replaceWithText ("x");
    folder.getChildFile ("proxy_1.wav").replaceWithText ("x");

    const auto files = TemporaryFileManager::getFreezeFilesForEdit (*edit);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (TemporaryFileManager::getDeviceIDFromFreezeFile (*edit, files[0]), "out 1");
    EXPECT_EQ (TemporaryFileManager::getDeviceIDFromFreezeFile (*edit, juce::File ("/x/other.dev.freeze")), "other");
}

TEST_F (EditTemporaryFilesTests, PurgeDeletesWhatNoClipOrTrackOfTheEditNeeds)
{
    ASSERT_NE (track, nullptr);
    auto midiClip = addClip();
    ASSERT_NE (midiClip, nullptr);

    const auto folder = edit->getTempDirectory (true);

    // An audio clip that plays a render kept in the edit's folder.
    const auto usedRender = folder.getChildFile ("render_5.wav");
    ASSERT_TRUE (quellmark::testing::writeWavFile (usedRender, quellmark::testing::signals::pattern (2, 441), 44100.0, 16));
    auto* audioClip = insertWaveClipForFile (*track, "Audio", usedRender,
                                             { { TimePosition::fromUnits (2.0), TimePosition::fromUnits (2.01) }, {} },
                                             DeleteExistingClips::no);
    ASSERT_NE (audioClip, nullptr);
    ASSERT_TRUE (edit->areAnyClipsUsingFile (AudioFile (testEngine.engine, usedRender)));

    struct Case { juce::File file; bool kept; };
    const Case cases[] = {
        { TemporaryFileManager::getCompFile (*midiClip, 1).getFile(),      true },     // a clip that plays no audio file
        { TemporaryFileManager::getCompFile (*audioClip, 7).getFile(),     false },    // an audio clip that plays something else
        { folder.getChildFile ("clip_0_999999_1.wav"),                     false },    // no such clip
        { folder.getChildFile ("comp_0_999998_2.wav"),                     false },
        { TemporaryFileManager::getProxyFile (*edit, 3).getFile(),         true },
        { folder.getChildFile ("trackFreeze_0_999997.freeze"),             true },     // no such track
        { getFreezeFileForTrack (*track),                                  false },    // a track that isn't frozen
        { usedRender,                                                      true },
        { folder.getChildFile ("render_4.wav"),                            false },    // hashes starting with a digit too
        { folder.getChildFile ("render_abc.wav"),                          false },
        { folder.getChildFile ("clip_notanumber.wav"),                     true },
    };

    for (auto& c : cases)
        if (! c.file.existsAsFile())
            c.file.replaceWithText ("x");

    TemporaryFileManager::purgeOrphanFreezeAndProxyFiles (*edit);

    for (auto& c : cases)
        EXPECT_EQ (c.file.exists(), c.kept) << c.file.getFileName();
}
