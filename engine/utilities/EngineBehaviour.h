#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include "engine/project/ProjectItemID.h"

#include <memory>

namespace quellmark::engine
{

class AuxSendPlugin;
class Clip;
class Edit;
class MidiClip;
class MidiList;
class Plugin;
class ProjectItem;
enum class ResamplingQuality;

//==============================================================================
/** The engine behaviour's limits on the size of an edit. */
struct EditLimits
{
    int maxNumTracks = 400;
    int maxClipsInTrack = 1500;
    int maxPluginsOnClip = 5;
    int maxPluginsOnTrack = 16;
    int maxNumMasterPlugins = 4;
};

/** How level meters hold and release their peaks. */
struct LevelMeterSettings
{
    int maxPeakAgeMs = 2000;
    float decaySpeedDbPerSecond = 48.0f;
};

/** What new audio clips start with. */
struct ClipDefaults
{
    bool useProxyFile = true;
    ResamplingQuality resamplingQuality = ResamplingQuality (0);
};

/** How long the engine waits for its background jobs to stop when it shuts down. */
struct JobStopTimeouts
{
    int firstWaitMs = 30000;    ///< for every job, after asking them all to stop
    int lastWaitMs = 5000;      ///< once more for jobs still running, before the engine leaves its parts behind
};

/** Which of the built-in control surfaces the controller manager creates. */
struct ControlSurfaceChoice
{
    bool mackieMCU = true;
    bool mackieC4 = true;
    bool iconProG2 = true;
    bool tranzport = true;
    bool alphaTrack = true;
    bool remoteSL = true;
    bool notConsulted = true;
    bool automap = true;
};

//==============================================================================
/**
    The policy choices the application may make for the engine. Every operation
    has the engine's default, so an engine without an application runs.

    The policy queries (tempo remapping, limits, meter settings, CPU count, MIDI
    time stamps) may be called from the audio and MIDI threads: overrides answer
    from values in memory and never block.
*/
class EngineBehaviour
{
public:
    EngineBehaviour() = default;
    virtual ~EngineBehaviour() = default;

    //==============================================================================
    /** The description of a plugin type the application provides, or null. */
    virtual std::unique_ptr<juce::PluginDescription> findCustomPluginType (const juce::String& typeName);

    virtual bool isPluginDisabled (const juce::String& pluginIdentifier);
    virtual void setPluginDisabled (const juce::String& pluginIdentifier, bool disabled);

    /** Asked by a hosted plugin before it creates its instance. The default loads
        every plugin except those of an edit that hosts none (Edit::roleNoHostedPlugins). */
    virtual bool shouldLoadPlugin (Plugin&);
    virtual void pluginInstanceCreated (Plugin&);

    /** The project items a plugin refers to (for archiving and relinking). */
    virtual juce::Array<ProjectItemID> getReferencedItems (Plugin&);
    virtual void reassignReferencedItem (Plugin&, const ProjectItem&, ProjectItemID newID, double newStartTime);

    virtual bool disablePlaybackGraphOption (double sampleRate);
    virtual bool auxSendFollowsTrackState (AuxSendPlugin&);

    /** Called each time a hosted plugin writes its instance's state into its tree,
        before the state is stored. */
    virtual void saveCustomPluginState (juce::ValueTree& pluginState, juce::AudioPluginInstance&, juce::UndoManager*);

    virtual bool extraEngineFlag();

    //==============================================================================
    /** Whether the engine opens the audio and MIDI devices while it starts. */
    virtual bool openDevicesAtStartup();

    /** Whether the device manager creates the standard device types. */
    virtual bool shouldCreateDefaultAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& typesToFill);

    virtual int getMiddleCOctave();
    virtual void setMiddleCOctave (int);

    /** The colour index given to notes made by the pattern generator and MIDI import. */
    virtual int getNewNoteColour();

    virtual void editFileNotification (Edit&, juce::String filePath);

    /** Told after an edit has been written to its file. */
    virtual void editSaved (Edit&, const juce::File&);

    virtual bool useMidiInputTimestamps();
    virtual void setUseMidiInputTimestamps (bool);

    virtual bool shouldPlayMidiGuideNotes();

    /** Whether the playback graph still processes muted tracks. */
    virtual bool shouldProcessMutedTracks();

    /** How many processors playback may use; at least 1. */
    virtual int getNumberOfCPUsToUseForAudio();

    virtual bool treatAllTracksAsPluginReferenced();
    virtual bool acceptTrackInputsWithoutFlag();

    //==============================================================================
    virtual bool remapAudioOnTempoChange();
    virtual void setRemapAudioOnTempoChange (bool);
    virtual bool remapAutoTempoOnTempoChange();
    virtual void setRemapAutoTempoOnTempoChange (bool);
    virtual bool remapMidiOnTempoChange();
    virtual void setRemapMidiOnTempoChange (bool);
    virtual bool remapPluginAutomationOnTempoChange();
    virtual void setRemapPluginAutomationOnTempoChange (bool);

    virtual EditLimits getEditLimits();

    /** When true a beat lasts one note of the time signature's denominator,
        otherwise always a quarter note. */
    virtual bool beatLengthFollowsTimeSignature();

    virtual LevelMeterSettings getLevelMeterSettings();
    virtual void setLevelMeterSettings (LevelMeterSettings);

    virtual void setProcessPriority (int level);

    //==============================================================================
    /** When true the device manager has the wave devices' channels named by
        describeDeviceChannels, and audio file readers fill each buffer channel from
        the source channel of the same type; otherwise readers give at most stereo. */
    virtual bool useMultichannelAudio();

    /** Names a device's channels when useMultichannelAudio is on. */
    virtual void describeDeviceChannels (juce::StringArray& channelNames, juce::AudioIODevice&, bool isInput);

    /** The messages a MIDI clip plays for a list; timeBase is a MidiList::TimeBase.
        Playback asks this for every MIDI clip; the default is MidiList::createPlaybackSequence
        unchanged. */
    virtual juce::MidiMessageSequence buildPlaybackSequence (const MidiList&, const MidiClip&, int timeBase, bool generateMPE);

    /** The sequence the graph builder gives a MIDI clip's node; the default asks
        buildPlaybackSequence, so one override serves both. */
    virtual juce::MidiMessageSequence createClipMidiSequence (MidiList&, MidiClip&, int timeBase, bool generateMPE);

    virtual int getDefaultLoopedSequenceType();
    virtual bool shouldAddMinimumFades();
    virtual ClipDefaults getClipDefaults();

    virtual void newClipAdded (Clip&, bool fromRecording);

    virtual ControlSurfaceChoice getControlSurfacesToCreate();

    /** Asked once, when the engine starts. */
    virtual JobStopTimeouts getJobStopTimeouts();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineBehaviour)
};

} // namespace quellmark::engine
