#include "engine/utilities/EngineBehaviour.h"

#include "engine/midi/MidiList.h"
#include "engine/model/edit/Edit.h"
#include "engine/plugins/Plugin.h"

namespace quellmark::engine
{

std::unique_ptr<juce::PluginDescription> EngineBehaviour::findCustomPluginType (const juce::String&)  { return {}; }

bool EngineBehaviour::isPluginDisabled (const juce::String&)            { return false; }
void EngineBehaviour::setPluginDisabled (const juce::String&, bool)     {}

bool EngineBehaviour::shouldLoadPlugin (Plugin& p)                      { return ! p.edit.hasRole (Edit::roleNoHostedPlugins); }
void EngineBehaviour::pluginInstanceCreated (Plugin&)                   {}

juce::Array<ProjectItemID> EngineBehaviour::getReferencedItems (Plugin&)                     { return {}; }
void EngineBehaviour::reassignReferencedItem (Plugin&, const ProjectItem&, ProjectItemID, double) {}

bool EngineBehaviour::disablePlaybackGraphOption (double)               { return false; }
bool EngineBehaviour::auxSendFollowsTrackState (AuxSendPlugin&)         { return true; }

void EngineBehaviour::saveCustomPluginState (juce::ValueTree&, juce::AudioPluginInstance&, juce::UndoManager*) {}

bool EngineBehaviour::extraEngineFlag()                                 { return false; }

bool EngineBehaviour::openDevicesAtStartup()                            { return true; }
bool EngineBehaviour::shouldCreateDefaultAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) { return true; }

int EngineBehaviour::getMiddleCOctave()                                 { return 4; }
void EngineBehaviour::setMiddleCOctave (int)                            {}
int EngineBehaviour::getNewNoteColour()                                 { return 0; }
void EngineBehaviour::editFileNotification (Edit&, juce::String)        {}
void EngineBehaviour::editSaved (Edit&, const juce::File&)              {}

bool EngineBehaviour::useMidiInputTimestamps()                          { return true; }
void EngineBehaviour::setUseMidiInputTimestamps (bool)                  {}
bool EngineBehaviour::shouldPlayMidiGuideNotes()                        { return false; }
bool EngineBehaviour::shouldProcessMutedTracks()                        { return false; }

int EngineBehaviour::getNumberOfCPUsToUseForAudio()
{
    return std::max (1, juce::SystemStats::getNumCpus());
}

bool EngineBehaviour::treatAllTracksAsPluginReferenced()                { return false; }
bool EngineBehaviour::acceptTrackInputsWithoutFlag()                    { return false; }

bool EngineBehaviour::remapAudioOnTempoChange()                         { return true; }
void EngineBehaviour::setRemapAudioOnTempoChange (bool)                 {}
bool EngineBehaviour::remapAutoTempoOnTempoChange()                     { return true; }
void EngineBehaviour::setRemapAutoTempoOnTempoChange (bool)             {}
bool EngineBehaviour::remapMidiOnTempoChange()                          { return true; }
void EngineBehaviour::setRemapMidiOnTempoChange (bool)                  {}
bool EngineBehaviour::remapPluginAutomationOnTempoChange()              { return true; }
void EngineBehaviour::setRemapPluginAutomationOnTempoChange (bool)      {}

EditLimits EngineBehaviour::getEditLimits()                             { return {}; }
bool EngineBehaviour::beatLengthFollowsTimeSignature()                  { return true; }

LevelMeterSettings EngineBehaviour::getLevelMeterSettings()             { return {}; }
void EngineBehaviour::setLevelMeterSettings (LevelMeterSettings)        {}
void EngineBehaviour::setProcessPriority (int)                          {}

bool EngineBehaviour::useMultichannelAudio()                            { return false; }
void EngineBehaviour::describeDeviceChannels (juce::StringArray&, juce::AudioIODevice&, bool) {}

juce::MidiMessageSequence EngineBehaviour::buildPlaybackSequence (const MidiList& list, const MidiClip& clip, int timeBase, bool generateMPE)
{
    return MidiList::createPlaybackSequence (list, clip, static_cast<MidiList::TimeBase> (timeBase), generateMPE);
}

juce::MidiMessageSequence EngineBehaviour::createClipMidiSequence (MidiList& list, MidiClip& clip, int timeBase, bool generateMPE)
{
    return buildPlaybackSequence (list, clip, timeBase, generateMPE);
}

int EngineBehaviour::getDefaultLoopedSequenceType()                     { return 0; }
bool EngineBehaviour::shouldAddMinimumFades()                           { return false; }
ClipDefaults EngineBehaviour::getClipDefaults()                         { return {}; }
void EngineBehaviour::newClipAdded (Clip&, bool)                        {}

ControlSurfaceChoice EngineBehaviour::getControlSurfacesToCreate()      { return {}; }
JobStopTimeouts EngineBehaviour::getJobStopTimeouts()                   { return {}; }

} // namespace quellmark::engine
