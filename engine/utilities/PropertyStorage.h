#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace quellmark::engine
{

// The stored settings of the engine. The numbers are passed around as integers
// by the engine and the application, so the order below never changes, and the
// key texts are what every store writes.
#define QUELLMARK_SETTING_IDS(X) \
    X (invalid) \
    X (addAntiDenormalNoiseXXX) \
    X (audio_device_setup) \
    X (audiosettings) \
    X (autoFreeze) \
    X (AutoTempoMatch) \
    X (AutoTempoDetect) \
    X (AutomapVst) \
    X (AutomapNative) \
    X (AutomapGuids1) \
    X (AutomapGuids2) \
    X (cacheSizeSamples) \
    X (compCrossfadeMs) \
    X (countInMode) \
    X (clickTrackMidiNoteBig) \
    X (clickTrackMidiNoteLittle) \
    X (clickTrackSampleSmall) \
    X (clickTrackSampleBig) \
    X (crossfadeBlock) \
    X (cpu) \
    X (customMidiControllers) \
    X (deadMansPedal) \
    X (defaultMidiDevice) \
    X (defaultWaveDevice) \
    X (defaultMidiInDevice) \
    X (defaultWaveInDevice) \
    X (externControlIn) \
    X (externControlOut) \
    X (externControlNum) \
    X (externControlMain) \
    X (externControlShowSelection) \
    X (externControlSelectionColour) \
    X (externControlEnable) \
    X (externOscInputPort) \
    X (externOscOutputPort) \
    X (externOscOutputAddr) \
    X (FilterControlMappingPresets) \
    X (filterGui) \
    X (fitClipsToRegion) \
    X (findExamples) \
    X (freezePoint) \
    X (hasEnabledMidiDefaultDevs) \
    X (glideLength) \
    X (GrooveTemplates) \
    X (knownPluginList) \
    X (knownPluginList64) \
    X (lameEncoder) \
    X (lastClickTrackLevel) \
    X (lastEditRender) \
    X (lowLatencyBuffer) \
    X (MCUoneTouchRecord) \
    X (maxLatency) \
    X (midiin) \
    X (midiout) \
    X (midiEditorOctaves) \
    X (MidiProgramManager) \
    X (newMarker) \
    X (numThreadsForPluginScanning) \
    X (projectList) \
    X (projects) \
    X (recentProjects) \
    X (renameClipRenamesSource) \
    X (renameMode) \
    X (renderRecentFilesList) \
    X (resetCursorOnStop) \
    X (retrospectiveRecord) \
    X (ReWireEnabled) \
    X (safeRecord) \
    X (sendControllerOffMessages) \
    X (simplifyAfterRecording) \
    X (snapCursor) \
    X (tempDirectory) \
    X (trackExpansionMode) \
    X (use64Bit) \
    X (xFade) \
    X (xtCount) \
    X (xtIndices) \
    X (virtualmididevices) \
    X (virtualmidiin) \
    X (useSeparateProcessForScanning) \
    X (useRealtime) \
    X (wavein) \
    X (waveout) \
    X (windowsDoubleClick) \
    X (renderFormat) \
    X (trackRenderSampRate) \
    X (trackRenderBits) \
    X (bypassFilters) \
    X (markedRegion) \
    X (editClipRenderSampRate) \
    X (editClipRenderBits) \
    X (editClipRenderDither) \
    X (editClipRealtime) \
    X (editClipRenderStereo) \
    X (editClipRenderNormalise) \
    X (editClipRenderRMS) \
    X (editClipRenderRMSLevelDb) \
    X (editClipRenderPeakLevelDb) \
    X (editClipPassThroughFilters) \
    X (exportFormat) \
    X (renderOnlySelectedClips) \
    X (renderOnlyMarked) \
    X (renderNormalise) \
    X (renderRMS) \
    X (renderRMSLevelDb) \
    X (renderPeakLevelDb) \
    X (renderTrimSilence) \
    X (renderSampRate) \
    X (renderStereo) \
    X (renderBits) \
    X (renderDither) \
    X (quality) \
    X (addId3Info) \
    X (realtime) \
    X (passThroughFilters)

/** A stored engine setting; each value has a fixed key text (see getSettingName). */
enum class SettingID : std::int32_t
{
   #define QUELLMARK_SETTING_ENUM(name) name,
    QUELLMARK_SETTING_IDS (QUELLMARK_SETTING_ENUM)
   #undef QUELLMARK_SETTING_ENUM
};

/** How many settings there are; the values run from 0 to numSettingIDs - 1. */
inline constexpr int numSettingIDs = 115;

/** The key text under which a setting is stored; empty for a value outside the list. */
juce::String getSettingName (SettingID);

//==============================================================================
/**
    Everything the engine keeps beyond the life of the process goes through this:
    named values, XML values, per-item values and the folders it writes to.

    The application gives the engine its own store. This base class is a working
    store on its own, keeping every value in one XML properties file, "Settings.xml",
    in the settings folder (see ApplicationSettings).
*/
class PropertyStorage
{
public:
    explicit PropertyStorage (juce::String applicationName);
    virtual ~PropertyStorage();

    /** The folder for caches; the plain store uses the settings folder. */
    virtual juce::File getCacheFolder();

    /** The folder for settings: a child of the user's application-data folder named
        after the application, created when it is missing. */
    virtual juce::File getSettingsFolder();

    /** Writes pending changes; the plain store's file saves itself. */
    virtual void saveSettings();

    virtual void removeSetting (SettingID);

    /** The stored text of a setting, or the default converted to text when absent. */
    virtual juce::var getSetting (SettingID, const juce::var& defaultValue);
    virtual void setSetting (SettingID, const juce::var& value);

    /** The stored setting parsed as XML; null when absent or not XML. */
    virtual std::unique_ptr<juce::XmlElement> getXmlSetting (SettingID);
    virtual void setXmlSetting (SettingID, const juce::XmlElement&);

    // Per-item settings are stored under the setting's key, "_" and the item text.
    virtual void removeItemSetting (SettingID, const juce::String& item);
    virtual juce::var getItemSetting (SettingID, const juce::String& item, const juce::var& defaultValue);
    virtual void setItemSetting (SettingID, const juce::String& item, const juce::var& value);
    virtual std::unique_ptr<juce::XmlElement> getXmlItemSetting (SettingID, const juce::String& item);
    virtual void setXmlItemSetting (SettingID, const juce::String& item, const juce::XmlElement&);

    /** The folder for a new file of a project-item category; the plain store gives
        the user's documents folder for every category. */
    virtual juce::File getDefaultFolderForType (int projectItemCategory);

    /** The folder last chosen for a purpose (a label per file chooser). */
    virtual juce::File getLastUsedFolder (const juce::String& purpose);
    virtual void setLastUsedFolder (const juce::String& purpose, const juce::File&);

    /** The operating system's logon name of the current user. */
    virtual juce::String getUserName();

    virtual juce::String getApplicationName();
    virtual juce::String getApplicationVersion();

    /** The addresses the internet probe tries, in order; the built-in list when none
        are stored. Stored under "internetProbeAddresses", one address per line. */
    virtual juce::StringArray getInternetProbeAddresses();
    virtual void setInternetProbeAddresses (const juce::StringArray&);

    /** The full key of a per-item setting. */
    static juce::String getItemKey (SettingID, const juce::String& item);

private:
    juce::PropertySet* getPropertiesFile();

    juce::String applicationName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertyStorage)
};

} // namespace quellmark::engine
