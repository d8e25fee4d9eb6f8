#include <gtest/gtest.h>
#include "tests/common/TestHelpers.h"
#include "tests/utilities/FileTimeTestHelpers.h"
#include "utilities/FileWatcher.h"
#include "utilities/GlobalSettings.h"

using namespace quellmark_utilities;
using quellmark::testing::createTemporaryFolder;
using quellmark::testing::runDispatchLoopUntil;
using quellmark::testing::waitUntilTheClockPasses;

TEST (GlobalSettings, CreatesItsFileAndWritesOnlyRealChanges)
{
    auto file = createTemporaryFolder ("global").getChildFile ("new folder/Shared.settings");
    GlobalSettings settings (file);

    ASSERT_TRUE (file.existsAsFile());
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SETTINGS");
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml"));
    EXPECT_TRUE (settings.getProperty ("missing").isVoid());

    settings.setProperty ("volume", 0.5);
    EXPECT_EQ ((double) settings.getProperty ("volume"), 0.5);
    EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("volume"), "0.5");

    const auto oldTime = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (file.setLastModificationTime (oldTime));
    settings.setProperty ("volume", 0.5);
    EXPECT_EQ (file.getLastModificationTime(), oldTime);
}

TEST (GlobalSettings, BrokenFileStartsEmptySettings)
{
    auto file = createTemporaryFolder ("global").getChildFile ("Shared.settings");
    ASSERT_TRUE (file.replaceWithText ("<SETTINGS broken"));

    GlobalSettings settings (file);
    EXPECT_TRUE (settings.getProperty ("broken").isVoid());
    EXPECT_EQ (juce::parseXML (file)->getTagName(), "SETTINGS");
}

TEST (GlobalSettings, TwoInstancesShareOneFile)
{
    auto file = createTemporaryFolder ("global").getChildFile ("Shared.settings");
    GlobalSettings first (file), second (file);

    waitUntilTheClockPasses (file);
    first.setProperty ("theme", "dark");
    first.setProperty ("size", 12);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return second.getProperty ("size") == juce::var (12); }));
    EXPECT_EQ (second.getProperty ("theme").toString(), "dark");

    // Taking in the other's change writes nothing.
    const auto written = FileWatcher::getLastWriteTime (file);
    quellmark::testing::runDispatchLoopFor (1200);
    EXPECT_EQ (FileWatcher::getLastWriteTime (file), written);

    // Another writer drops one property; a broken file in between changes nothing.
    waitUntilTheClockPasses (file);
    ASSERT_TRUE (file.replaceWithText ("<SETTINGS broken"));
    quellmark::testing::runDispatchLoopFor (1200);
    EXPECT_EQ (first.getProperty ("theme").toString(), "dark");

    waitUntilTheClockPasses (file);
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SETTINGS theme=\"light\"/>\n"));
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return first.getProperty ("size").isVoid()
                                                     && second.getProperty ("size").isVoid(); }));
    EXPECT_EQ (first.getProperty ("theme").toString(), "light");
    EXPECT_EQ (second.getProperty ("theme").toString(), "light");
}

TEST (GlobalSettings, LockNameAndSettingsFile)
{
    // h = 47 ('/') * 101 + 97 ('a') = 4844
    EXPECT_EQ (GlobalSettings::getLockName (juce::File ("/a")), "12ec");
    EXPECT_NE (GlobalSettings::getLockName (juce::File ("/tmp/Settings.xml")),
               GlobalSettings::getLockName (juce::File ("/tmp/settings.xml")));

    EXPECT_EQ (GlobalSettings::getSettingsFile ("Kestrova", "Global.settings"),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Kestrova").getChildFile ("Global.settings"));
}
