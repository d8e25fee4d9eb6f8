#include <gtest/gtest.h>

#include "engine/utilities/ApplicationSettings.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/common/TestHelpers.h"

namespace quellmark::engine
{
namespace
{
    // Every test uses one application name: the properties file is process-wide
    // and lives in the folder of the first store that uses it.
    constexpr const char* testAppName = "QuellmarkStoreTests";
}

TEST (SettingID, everyValueHasItsFixedKeyText)
{
    const char* expected[] =
    {
        "invalid", "addAntiDenormalNoiseXXX", "audio_device_setup", "audiosettings", "autoFreeze",
        "AutoTempoMatch", "AutoTempoDetect", "AutomapVst", "AutomapNative", "AutomapGuids1",
        "AutomapGuids2", "cacheSizeSamples", "compCrossfadeMs", "countInMode", "clickTrackMidiNoteBig",
        "clickTrackMidiNoteLittle", "clickTrackSampleSmall", "clickTrackSampleBig", "crossfadeBlock", "cpu",
        "customMidiControllers", "deadMansPedal", "defaultMidiDevice", "defaultWaveDevice", "defaultMidiInDevice",
        "defaultWaveInDevice", "externControlIn", "externControlOut", "externControlNum", "externControlMain",
        "externControlShowSelection", "externControlSelectionColour", "externControlEnable", "externOscInputPort", "externOscOutputPort",
        "externOscOutputAddr", "FilterControlMappingPresets", "filterGui", "fitClipsToRegion", "findExamples",
        "freezePoint", "hasEnabledMidiDefaultDevs", "glideLength", "GrooveTemplates", "knownPluginList",
        "knownPluginList64", "lameEncoder", "lastClickTrackLevel", "lastEditRender", "lowLatencyBuffer",
        "MCUoneTouchRecord", "maxLatency", "midiin", "midiout", "midiEditorOctaves",
        "MidiProgramManager", "newMarker", "numThreadsForPluginScanning", "projectList", "projects",
        "recentProjects", "renameClipRenamesSource", "renameMode", "renderRecentFilesList", "resetCursorOnStop",
        "retrospectiveRecord", "ReWireEnabled", "safeRecord", "sendControllerOffMessages", "simplifyAfterRecording",
        "snapCursor", "tempDirectory", "trackExpansionMode", "use64Bit", "xFade",
        "xtCount", "xtIndices", "virtualmididevices", "virtualmidiin", "useSeparateProcessForScanning",
        "useRealtime", "wavein", "waveout", "windowsDoubleClick", "renderFormat",
        "trackRenderSampRate", "trackRenderBits", "bypassFilters", "markedRegion", "editClipRenderSampRate",
        "editClipRenderBits", "editClipRenderDither", "editClipRealtime", "editClipRenderStereo", "editClipRenderNormalise",
        "editClipRenderRMS", "editClipRenderRMSLevelDb", "editClipRenderPeakLevelDb", "editClipPassThroughFilters", "exportFormat",
        "renderOnlySelectedClips", "renderOnlyMarked", "renderNormalise", "renderRMS", "renderRMSLevelDb",
        "renderPeakLevelDb", "renderTrimSilence", "renderSampRate", "renderStereo", "renderBits",
        "renderDither", "quality", "addId3Info", "realtime", "passThroughFilters"
    };

    ASSERT_EQ ((int) std::size (expected), 115);
    ASSERT_EQ (numSettingIDs, 115);

    for (int i = 0; i < 115; ++i)
        EXPECT_EQ (getSettingName (static_cast<SettingID> (i)), juce::String (expected[i])) << "index " << i;

    EXPECT_EQ (static_cast<int> (SettingID::knownPluginList64), 45);
    EXPECT_EQ (static_cast<int> (SettingID::projectList), 58);

    for (int outside : { 115, 1000, -1 })
        EXPECT_TRUE (getSettingName (static_cast<SettingID> (outside)).isEmpty()) << outside;
}

TEST (PropertyStorage, plainStoreAnswersItsFixedDefaults)
{
    PropertyStorage store (testAppName);

    EXPECT_EQ (store.getApplicationName(), testAppName);
    EXPECT_EQ (store.getApplicationVersion(), "Unknown");
    EXPECT_EQ (store.getUserName(), juce::SystemStats::getLogonName());

    auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (appData.isAChildOf (quellmark::testing::getTestHome()));

    EXPECT_EQ (store.getSettingsFolder(), appData.getChildFile (testAppName));
    EXPECT_TRUE (store.getSettingsFolder().isDirectory());
    EXPECT_EQ (store.getCacheFolder(), store.getSettingsFolder());

    EXPECT_EQ (store.getDefaultFolderForType (3), documents);
    EXPECT_EQ (store.getLastUsedFolder ("renderTarget"), documents);
    store.setLastUsedFolder ("renderTarget", appData);
    EXPECT_EQ (store.getLastUsedFolder ("renderTarget"), documents);
}

TEST (PropertyStorage, settingsFolderIsCreatedWhenMissing)
{
    // Another name than the other tests: this one deletes its folder.
    PropertyStorage store ("QuellmarkFolderTest");
    auto folder = store.getSettingsFolder();

    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_FALSE (folder.exists());

    EXPECT_EQ (store.getSettingsFolder(), folder);
    EXPECT_TRUE (folder.isDirectory());
}

TEST (PropertyStorage, valuesReadBackAsTextAndAbsentKeysGiveTheDefaultAsText)
{
    PropertyStorage store (testAppName);

    store.removeSetting (SettingID::cacheSizeSamples);
    auto absent = store.getSetting (SettingID::cacheSizeSamples, 44100);
    EXPECT_TRUE (absent.isString());
    EXPECT_EQ (absent.toString(), "44100");

    store.setSetting (SettingID::cacheSizeSamples, 96000);
    auto stored = store.getSetting (SettingID::cacheSizeSamples, 0);
    EXPECT_TRUE (stored.isString());
    EXPECT_EQ ((int) stored, 96000);

    store.removeSetting (SettingID::cacheSizeSamples);
    EXPECT_EQ (store.getSetting (SettingID::cacheSizeSamples, "gone").toString(), "gone");
}

TEST (PropertyStorage, itemSettingsUseTheirOwnKeyAndDoNotShowThroughThePlainKey)
{
    PropertyStorage store (testAppName);
    auto* file = ApplicationSettings::getInstance (store);
    ASSERT_NE (file, nullptr);

    store.setItemSetting (SettingID::wavein, "Input 1", "enabled");

    EXPECT_TRUE (file->containsKey ("wavein_Input 1"));
    EXPECT_FALSE (file->containsKey ("wavein"));
    EXPECT_EQ (store.getItemSetting (SettingID::wavein, "Input 1", {}).toString(), "enabled");
    EXPECT_EQ (store.getSetting (SettingID::wavein, "none").toString(), "none");
    EXPECT_EQ (store.getItemSetting (SettingID::wavein, "Input 2", 7).toString(), "7");

    juce::XmlElement device ("DEVICE");
    device.setAttribute ("channels", 2);
    store.setXmlItemSetting (SettingID::midiin, "Keys", device);
    EXPECT_TRUE (file->containsKey ("midiin_Keys"));

    auto back = store.getXmlItemSetting (SettingID::midiin, "Keys");
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEquivalentTo (&device, false));
    EXPECT_EQ (store.getXmlSetting (SettingID::midiin), nullptr);

    store.removeItemSetting (SettingID::wavein, "Input 1");
    store.removeItemSetting (SettingID::midiin, "Keys");
    EXPECT_FALSE (file->containsKey ("wavein_Input 1"));
    EXPECT_EQ (store.getXmlItemSetting (SettingID::midiin, "Keys"), nullptr);
}

TEST (PropertyStorage, xmlSettingsRoundTripAndNonXmlTextReadsAsNull)
{
    PropertyStorage store (testAppName);

    juce::XmlElement list ("PROJECTLIST");
    list.createNewChildElement ("FOLDER")->setAttribute ("name", "Active & <new>");
    store.setXmlSetting (SettingID::projectList, list);

    auto back = store.getXmlSetting (SettingID::projectList);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEquivalentTo (&list, false));

    store.setSetting (SettingID::projectList, "just some text");
    EXPECT_EQ (store.getXmlSetting (SettingID::projectList), nullptr);

    store.removeSetting (SettingID::projectList);
    EXPECT_EQ (store.getXmlSetting (SettingID::projectList), nullptr);
}

TEST (PropertyStorage, plainStoreKeepsEverythingInSettingsXmlInTheSettingsFolder)
{
    PropertyStorage store (testAppName);
    auto settingsFile = store.getSettingsFolder().getChildFile ("Settings.xml");
    auto* file = ApplicationSettings::getInstance (store);
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getFile(), settingsFile);
    EXPECT_EQ (ApplicationSettings::getInstance (store), file);

    juce::XmlElement grooves ("GROOVETEMPLATES");
    grooves.setAttribute ("count", 3);
    store.setSetting (SettingID::tempDirectory, "/tmp/elsewhere");
    store.setXmlSetting (SettingID::GrooveTemplates, grooves);
    store.setItemSetting (SettingID::defaultWaveDevice, "Out A", 1);

    // The file writes itself a little after the last change.
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&]
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile onDisk (settingsFile, options);
        return onDisk.getValue ("defaultWaveDevice_Out A") == "1";
    }));

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile onDisk (settingsFile, options);
    EXPECT_EQ (onDisk.getValue ("tempDirectory"), "/tmp/elsewhere");

    auto storedGrooves = onDisk.getXmlValue ("GrooveTemplates");
    ASSERT_NE (storedGrooves, nullptr);
    EXPECT_TRUE (storedGrooves->isEquivalentTo (&grooves, false));

    auto xml = juce::parseXML (settingsFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
}

} // namespace quellmark::engine
