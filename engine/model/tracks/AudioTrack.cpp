#include "engine/model/tracks/AudioTrack.h"

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/midi/MidiProgramManager.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/RenderStatusScope.h"
#include "engine/model/export/Renderer.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/TrackMuter.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/MidiOutputDevice.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/internal/FreezePointPlugin.h"
#include "engine/plugins/internal/LevelMeterPlugin.h"
#include "engine/plugins/internal/ScopedPluginDisabler.h"
#include "engine/plugins/internal/ScopedSoloSuspender.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/project/ProjectManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "engine/utilities/UIBehaviour.h"
#include "engine/utilities/ValueTreeAllEventListener.h"

#include <optional>

namespace quellmark::engine
{
    AudioTrack::AudioTrack (Edit& e, const juce::ValueTree& v)
        : ClipTrack (e, v, 50.0, 13.0, 2000.0)
    {
        // Mute, solo, freezing and the view settings are not undoable.
        solo.referTo (state, IDs::solo, nullptr, false);
        soloIsolate.referTo (state, IDs::soloIsolate, nullptr, false);
        muted.referTo (state, IDs::mute, nullptr, false);
        frozen.referTo (state, IDs::frozen, nullptr, false);
        frozenIndividually.referTo (state, IDs::frozenIndividually, nullptr, false);
        ghostTracks.referTo (state, IDs::ghostTracks, nullptr);
        maxInputs.referTo (state, IDs::maxInputs, nullptr, 1);
        compGroup.referTo (state, IDs::compGroup, &edit.getUndoManager(), -1);
        midiVisibleProportion.referTo (state, IDs::midiVProp, nullptr, 0.0);
        midiVerticalOffset.referTo (state, IDs::midiVOffset, nullptr, 0.0);
        midiNoteMap.referTo (state, IDs::midiNoteMap, nullptr);

        updateMidiNoteMapCache();

        if (! juce::isPositiveAndNotGreaterThan (midiVerticalOffset.get(), 0.99)
            || midiVisibleProportion.get() < 0.1 || midiVisibleProportion.get() > 1.0)
            resetMidiViewRange();

        // Still to come with their subsystem: the track's own wave and MIDI input devices.

        output = std::make_unique<TrackOutput> (*this);

        asyncCaller.addFunction (1, [this]
        {
            for (auto* clip : getClips())
                if (auto* audioClip = dynamic_cast<AudioClipBase*> (clip); audioClip != nullptr && audioClip->getAutoCrossfade())
                    audioClip->updateAutoCrossfadesAsync (false);
        });
    }

    AudioTrack::~AudioTrack()
    {
        // Once the track has input devices of its own, the playback context is released
        // here and other tracks' inputs drop those devices.
        freezeUpdater.reset();
        notifyListenersOfDeletion();
        output.reset();
    }

    //==============================================================================
    juce::String AudioTrack::getName() const
    {
        auto stored = Track::getName();

        if (stored.isNotEmpty())
            return stored;

        return TRANS ("Track") + " " + juce::String (getAudioTrackNumber());
    }

    int AudioTrack::getAudioTrackNumber() const
    {
        int number = 1;

        edit.visitAllTracksRecursive ([this, &number] (Track& t)
                                      {
                                          if (&t == this)
                                              return false;

                                          if (t.isAudioTrack())
                                              ++number;

                                          return true;
                                      });

        return number;
    }

    void AudioTrack::initialise()
    {
        CRASH_TRACER

        ClipTrack::initialise();

        freezeUpdater = std::make_unique<FreezeUpdater> (*this);

        // A freeze whose file has gone can't be played.
        if (frozenIndividually.get() && ! getFreezeFileForTrack (*this).existsAsFile())
            setFrozen (false, FreezeType::individualFreeze);

        output->refreshDestination();

        if (output->outputDevice.get().isEmpty() && output->getDestinationTrack() == nullptr)
            output->setOutputToDefault (false);
    }

    void AudioTrack::resetDefaultName()
    {
        const auto stored = name.get();
        const bool hasDefaultPrefix = stored.startsWithIgnoreCase ("Track ")
                                        || stored.startsWithIgnoreCase (TRANS ("Track") + " ");

        // The first six characters go whatever the prefix; an empty rest counts as digits.
        if (hasDefaultPrefix && stored.substring (6).trim().containsOnly ("0123456789"))
        {
            state.removeProperty (IDs::name, nullptr);
            name.forceUpdateOfCachedValue();
            changed();
        }

        // LATER(WaveInputDevice): the aliases of the track's own input devices follow the name.
    }

    juce::String AudioTrack::getSelectableDescription()
    {
        return TRANS ("Track") + " - \"" + getName() + "\"";
    }

    bool AudioTrack::isSidechainSource() const
    {
        if (edit.engine.getEngineBehaviour().shouldProcessMutedTracks())
            return true;

        for (auto* p : edit.getPluginCache().getPlugins())
            if (p->sidechainSourceID.get() == itemID)
                return true;

        return false;
    }

    juce::Array<Track*> AudioTrack::getInputTracks() const
    {
        juce::Array<Track*> inputs;

        edit.visitAllTracksRecursive ([this, &inputs] (Track& t)
                                      {
                                          if (auto* at = dynamic_cast<AudioTrack*> (&t))
                                              if (at != this && ! at->isPartOfSubmix() && at->getOutput().feedsInto (*this))
                                                  inputs.add (at);

                                          return true;
                                      });

        // Submix folders whose output feeds this track join the list once folders
        // have outputs of their own.
        return inputs;
    }

    //==============================================================================
    bool AudioTrack::isMuted (bool includeMutingByDestination) const
    {
        if (muted.get())
            return true;

        if (! includeMutingByDestination)
            return false;

        if (auto* folder = getParentFolderTrack())
            return folder->isMuted (true);

        if (auto* dest = output->getDestinationTrack())
            return dest->isMuted (true);

        return false;
    }

    namespace
    {
        // Soloing and isolating reach a track from its enclosing folders or, unless it
        // sits in a submix, from its destination.
        bool isIndirectlySet (const AudioTrack& track, bool (Track::*question) (bool) const)
        {
            for (auto* folder = track.getParentFolderTrack(); folder != nullptr; folder = folder->getParentFolderTrack())
                if ((folder->*question) (false))
                    return true;

            if (track.isPartOfSubmix())
                return false;

            if (auto* dest = track.getOutput().getDestinationTrack())
                return (dest->*question) (true);

            return false;
        }
    }

    bool AudioTrack::isSolo (bool includeIndirectSolo) const
    {
        if (solo.get())
            return true;

        return includeIndirectSolo && isIndirectlySet (*this, &Track::isSolo);
    }

    bool AudioTrack::isSoloIsolate (bool includeIndirectSolo) const
    {
        if (soloIsolate.get())
            return true;

        return includeIndirectSolo && isIndirectlySet (*this, &Track::isSoloIsolate);
    }

    void AudioTrack::setMute (bool m)           { muted = m; }
    void AudioTrack::setSolo (bool s)           { solo = s; }
    void AudioTrack::setSoloIsolate (bool s)    { soloIsolate = s; }

    bool AudioTrack::isAudible (bool areAnyTracksSolo) const
    {
        if (areAnyTracksSolo)
        {
            for (auto* input : getInputTracks())
                if (input->isSolo (true))
                    return true;

            if (! isSolo (true) && ! isSoloIsolate (true))
                return false;
        }

        return ! isMuted (true);
    }

    //==============================================================================
    LevelMeterPlugin* AudioTrack::getLevelMeterPlugin() const
    {
        return findLastPluginOfType<LevelMeterPlugin>();
    }

    //==============================================================================
    bool AudioTrack::hasAnyTracksFeedingIn() const
    {
        bool found = false;

        edit.visitAllTracksRecursive ([this, &found] (Track& t)
                                      {
                                          if (auto* at = dynamic_cast<AudioTrack*> (&t))
                                              found = at != this && at->getOutput().feedsInto (*this);

                                          return ! found;
                                      });

        return found;
    }

    TimePosition AudioTrack::getLengthIncludingInputTracks() const
    {
        auto end = TimePosition();

        for (auto* clip : getClips())
            end = std::max (end, clip->getPosition().getEnd());

        edit.visitAllTracksRecursive ([this, &end] (Track& t)
                                      {
                                          if (auto* at = dynamic_cast<AudioTrack*> (&t))
                                              if (at->getOutput().getDestinationTrack() == this)
                                                  end = std::max (end, at->getLengthIncludingInputTracks());

                                          return true;
                                      });

        return end;
    }

    void AudioTrack::setTrackToGhost (AudioTrack* track, bool shouldShow)
    {
        if (track == nullptr)
            return;

        auto ids = EditItemID::parseList (ghostTracks.get());
        ids.removeAllInstancesOf (EditItemID());

        if (ids.contains (track->itemID) == shouldShow)
            return;

        if (shouldShow)
            ids.add (track->itemID);
        else
            ids.removeAllInstancesOf (track->itemID);

        ghostTracks = EditItemID::listToString (ids);
    }

    juce::Array<AudioTrack*> AudioTrack::getGhostTracks() const
    {
        juce::Array<AudioTrack*> result;

        for (auto id : EditItemID::parseList (ghostTracks.get()))
            if (auto* at = dynamic_cast<AudioTrack*> (findTrackForID (edit, id)))
                result.add (at);

        return result;
    }

    //==============================================================================
    void AudioTrack::setMaxNumOfInputs (int newMax)
    {
        // LATER(EditInputDevices): refuse while an input that targets this track records.
        maxInputs = newMax;
    }

    bool AudioTrack::receivesLiveInput() const
    {
        // LATER(InputDeviceInstance): true when an input of the edit's playback context
        // feeds this track live.
        return false;
    }

    //==============================================================================
    bool AudioTrack::canPlayAudio() const
    {
        if (! output->reachesAudioOutput())
            return false;

        for (auto* p : pluginList.getPlugins())
            if (! p->takesAudioInput())
                return false;

        return true;
    }

    namespace
    {
        // A track whose chain takes MIDI plays it when its signal reaches an audio output.
        std::optional<bool> canPlayMidiThroughPlugins (const Track& track, const TrackOutput& output)
        {
            bool takesMidi = false;

            for (auto* p : track.pluginList.getPlugins())
                takesMidi = takesMidi || p->takesMidiInput();

            if (! takesMidi)
                return std::nullopt;

            if (output.hasOwnOutputDevice() && ! output.ownOutputDeviceIsMidi())
                return true;

            if (auto* dest = output.getDestinationTrack())
                return dest->canPlayAudio();

            return false;
        }
    }

    bool AudioTrack::canPlayMidi() const
    {
        if (output->ownOutputDeviceIsMidi())
            return true;

        if (auto* dest = output->getDestinationTrack())
            if (dest->canPlayMidi())
                return true;

        if (auto result = canPlayMidiThroughPlugins (*this, *output))
            return *result;

        if (isPartOfSubmix())
            for (auto* folder = getParentFolderTrack(); folder != nullptr; folder = folder->getParentFolderTrack())
                if (auto result = canPlayMidiThroughPlugins (*folder, *output))
                    return *result;

        return false;
    }

    juce::String AudioTrack::getPlaybackWarning() const
    {
        bool hasMidiClip = false, hasWaveClip = false;

        for (auto* clip : getClips())
        {
            hasMidiClip = hasMidiClip || clip->type == TrackItem::Type::midi || clip->type == TrackItem::Type::step;
            hasWaveClip = hasWaveClip || clip->type == TrackItem::Type::wave;

            if (hasMidiClip && hasWaveClip)
                break;
        }

        const auto destinationHint = TRANS ("To change a track's destination, select the track and use its destination list.");

        if (hasMidiClip && ! canPlayMidi())
            return TRANS ("This track contains MIDI-generating clips which may be inaudible as it doesn't output to a MIDI device or a plugin synthesiser.")
                     + "\n\n" + destinationHint;

        if (hasWaveClip && ! canPlayAudio())
        {
            auto* dest = output->getDestinationTrack();

            if ((output->hasOwnOutputDevice() && ! output->ownOutputDeviceIsMidi())
                || (dest != nullptr && dest->canPlayAudio()))
                return TRANS ("This track contains wave clips which may be inaudible as the audio will be blocked by some of the track's plugins.");

            return TRANS ("This track contains wave clips which may be inaudible as it doesn't output to an audio device.")
                     + "\n\n" + destinationHint;
        }

        return {};
    }

    //==============================================================================
    namespace
    {
        // The first answer from the plugins of a list, in order.
        template <typename Question>
        bool askPlugins (PluginList& list, juce::String& nameFound, Question&& question)
        {
            for (auto* p : list.getPlugins())
                if (question (*p, nameFound))
                    return true;

            return false;
        }

        MidiOutputDevice* findOwnMidiOutputDevice (const AudioTrack& track)
        {
            auto& dm = track.edit.engine.getDeviceManager();
            return dynamic_cast<MidiOutputDevice*> (dm.findOutputDeviceWithName (track.getOutput().outputDevice.get()));
        }

        // The user's program-name set chosen for the track's own MIDI output, if any.
        const MidiProgramManager::ProgramSet* findOwnProgramSet (const AudioTrack& track)
        {
            if (auto* device = findOwnMidiOutputDevice (track))
                if (auto index = device->getProgramNameSetIndex(); index > 0)
                    return track.edit.engine.getMidiProgramManager().getProgramSets()[index - 1];

            return nullptr;
        }

        const AudioTrack& getLastDestination (const AudioTrack& track)
        {
            // Outputs refuse loops; the count only guards against a state that has one.
            auto* last = &track;

            for (int i = 0; i < 10000; ++i)
            {
                auto* next = last->getOutput().getDestinationTrack();

                if (next == nullptr || next == &track)
                    break;

                last = next;
            }

            return *last;
        }

        // The digits at the start of a line, saturating well above any note number.
        int readLeadingNumber (juce::String::CharPointerType& p)
        {
            int number = 0;

            while (p.isDigit())
                number = std::min (1000000, number * 10 + (int) (p.getAndAdvance() - '0'));

            return number;
        }
    }

    juce::String AudioTrack::getMidiNoteName (int note, int midiChannel, bool useSharps)
    {
        if (! midiNoteNames.empty())
        {
            auto found = midiNoteNames.find (note);
            return found != midiNoteNames.end() ? found->second : juce::String();
        }

        auto askForNote = [&] (Plugin& p, juce::String& n) { return p.hasNameForMidiNoteNumber (note, midiChannel, n); };
        juce::String pluginName;

        if (askPlugins (pluginList, pluginName, askForNote))
            return pluginName;

        if (auto* dest = output->getDestinationTrack())
            return dest->getMidiNoteName (note, midiChannel, useSharps);

        if (askPlugins (edit.getMasterPluginList(), pluginName, askForNote))
            return pluginName;

        if (midiChannel == 10)
        {
            if (note >= 35 && note <= 81)
                return TRANS (juce::MidiMessage::getRhythmInstrumentName (note));

            return {};
        }

        return juce::MidiMessage::getMidiNoteName (note, useSharps, true, edit.engine.getEngineBehaviour().getMiddleCOctave());
    }

    juce::String AudioTrack::getNameForBank (int bank)
    {
        auto askForBank = [&] (Plugin& p, juce::String& n) { return p.hasNameForMidiBank (bank, n); };
        juce::String pluginName;

        if (askPlugins (pluginList, pluginName, askForBank))
            return pluginName;

        if (auto* dest = output->getDestinationTrack())
            return dest->getNameForBank (bank);

        if (askPlugins (edit.getMasterPluginList(), pluginName, askForBank))
            return pluginName;

        auto* device = findOwnMidiOutputDevice (*this);
        return edit.engine.getMidiProgramManager().getBankName (device != nullptr ? device->getProgramNameSetIndex() : 0, bank);
    }

    juce::String AudioTrack::getNameForProgram (int program, int bank)
    {
        auto askForProgram = [&] (Plugin& p, juce::String& n) { return p.hasNameForMidiProgram (program, bank, n); };
        juce::String pluginName;

        if (askPlugins (pluginList, pluginName, askForProgram))
            return pluginName;

        if (auto* dest = output->getDestinationTrack())
            return dest->getNameForProgram (program, bank);

        if (askPlugins (edit.getMasterPluginList(), pluginName, askForProgram))
            return pluginName;

        if (auto* device = findOwnMidiOutputDevice (*this))
            return edit.engine.getMidiProgramManager().getProgramName (device->getProgramNameSetIndex(), bank, program);

        if (auto* gmName = juce::MidiMessage::getGMInstrumentName (program))
            return TRANS (gmName);

        return {};
    }

    int AudioTrack::getIdForBank (int bank) const
    {
        if (auto* set = findOwnProgramSet (getLastDestination (*this)))
            if (juce::isPositiveAndBelow (bank, MidiProgramManager::numBanks))
                return set->banks[(size_t) bank].number;

        return bank;
    }

    bool AudioTrack::areMidiPatchesZeroBased() const
    {
        if (auto* set = findOwnProgramSet (getLastDestination (*this)))
            return set->zeroBased;

        return false;
    }

    void AudioTrack::updateMidiNoteMapCache()
    {
        midiNoteNames.clear();

        for (auto& line : juce::StringArray::fromLines (midiNoteMap.get()))
        {
            if (line.startsWith ("//"))
                continue;

            auto p = line.getCharPointer();

            if (! p.isDigit())
                continue;

            const auto note = readLeadingNumber (p);
            midiNoteNames[note] = juce::String (p).trim();
        }
    }

    void AudioTrack::resetMidiViewRange()
    {
        const int octaves = edit.engine.getPropertyStorage().getSetting (SettingID::midiEditorOctaves, 3);
        const auto numNotes = juce::jlimit (1, 128, octaves * 12);

        midiVisibleProportion = numNotes / 128.0;
        midiVerticalOffset = (1.0 - midiVisibleProportion.get()) / 2.0;
    }

    //==============================================================================
    namespace
    {
        // Channel 0 plays on MIDI channel 1 and channels above 16 on 16.
        int toMidiChannel (juce::uint8 channel)
        {
            return juce::jlimit (0, 15, (int) channel - 1) + 1;
        }
    }

    void AudioTrack::sendPreviewNoteOn (int note, juce::uint8 midiChannel, int velocity)
    {
        note = std::min (note, 127);

        if (previewNotes.contains (note))
            return;

        previewNotes.add (note);
        pushLiveMidiMessage (juce::MidiMessage::noteOn (toMidiChannel (midiChannel), note,
                                                        (juce::uint8) juce::jlimit (0, 127, velocity)),
                             0);
    }

    void AudioTrack::playPreviewNote (int note, juce::uint8 midiChannel, juce::uint8 velocity,
                                      bool stopOtherNotesFirst, bool forceEvenIfGuideNotesAreOff, bool autorelease)
    {
        if (stopOtherNotesFirst)
            stopPreviewNotes (midiChannel);

        if (note < 0)
            return;

        if (! (forceEvenIfGuideNotesAreOff || edit.engine.getEngineBehaviour().shouldPlayMidiGuideNotes()))
            return;

        sendPreviewNoteOn (note, midiChannel, velocity);

        if (autorelease)
            startTimer (100);
    }

    void AudioTrack::playGuideNotes (const juce::Array<int>& notes, juce::uint8 midiChannel, const juce::Array<int>& velocities)
    {
        jassert (velocities.size() >= notes.size());

        stopPreviewNotes (midiChannel);

        if (notes.size() >= 8 || ! edit.engine.getEngineBehaviour().shouldPlayMidiGuideNotes())
            return;

        for (int i = 0; i < notes.size(); ++i)
            sendPreviewNoteOn (juce::jlimit (0, 127, notes.getUnchecked (i)), midiChannel, velocities[i] & 0xff);
    }

    void AudioTrack::stopPreviewNotes (juce::uint8 midiChannel)
    {
        for (auto note : previewNotes)
            pushLiveMidiMessage (juce::MidiMessage::noteOff (toMidiChannel (midiChannel), note, (juce::uint8) 0), 0);

        previewNotes.clearQuick();
    }

    void AudioTrack::timerCallback()
    {
        stopTimer();

        // The channel the notes were played on isn't kept, so every channel is stopped.
        for (int channel = 1; channel <= 16; ++channel)
            for (auto note : previewNotes)
                pushLiveMidiMessage (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), 0);

        previewNotes.clearQuick();
    }

    //==============================================================================
    void AudioTrack::addListener (Listener* l)
    {
        listeners.add (l);
    }

    void AudioTrack::removeListener (Listener* l)
    {
        listeners.remove (l);
    }

    void AudioTrack::pushLiveMidiMessage (const juce::MidiMessage& message, int mpeSourceID)
    {
        const juce::MidiMessage copy (message);
        bool wasUsed = false;

        listeners.call ([&] (Listener& l) { l.injectLiveMidiMessage (*this, copy, mpeSourceID, wasUsed); });

        if (! wasUsed)
            edit.warnOfWastedMidiMessages (nullptr, this);
    }

    //==============================================================================
    void AudioTrack::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
    {
        // The cached values of this tree may not have heard of the change yet.
        if (v == state)
        {
            if (property == IDs::maxInputs)
            {
                maxInputs.forceUpdateOfCachedValue();
                // LATER(EditInputDevices): the edit's inputs drop this track as a target.
            }
            else if (property == IDs::ghostTracks)
            {
                if (state[IDs::ghostTracks].toString().isEmpty())
                    state.removeProperty (IDs::ghostTracks, nullptr);

                changed();
            }
            else if (property == IDs::compGroup)
            {
                changed();
            }
            else if (property == IDs::frozen)
            {
                frozen.forceUpdateOfCachedValue();
                changed();
            }
            else if (property == IDs::frozenIndividually)
            {
                frozenIndividually.forceUpdateOfCachedValue();

                if (frozenIndividually.get())
                    freezeTrack();
                else
                    individualFreezeSwitchedOff();
            }
            else if (property == IDs::midiNoteMap)
            {
                midiNoteMap.forceUpdateOfCachedValue();
                updateMidiNoteMapCache();
            }
        }
        else if (trackMuter == nullptr && TrackMuter::isMuteNeedingNotesOff (v, property) && v.isAChildOf (state))
        {
            trackMuter = std::make_unique<TrackMuter> (*this);
            trackMuter->triggerAsyncUpdate();
        }
        else if ((property == IDs::start || property == IDs::length) && v.isAChildOf (state))
        {
            asyncCaller.updateAsync (1);
        }

        ClipTrack::valueTreePropertyChanged (v, property);
    }

    bool AudioTrack::isFrozen (FreezeType type) const
    {
        switch (type)
        {
            case FreezeType::groupFreeze:       return frozen.get();
            case FreezeType::individualFreeze:  return frozenIndividually.get();
            case FreezeType::anyFreeze:
            default:                            return frozen.get() || frozenIndividually.get();
        }
    }

    namespace
    {
        const char* cantFreezeMessage()
        {
            return NEEDS_TRANS ("Tracks which output to another track can't themselves be frozen; instead, you should freeze the track they input into.");
        }
    }

    void AudioTrack::setFrozen (bool shouldBeFrozen, FreezeType type)
    {
        auto& ui = edit.engine.getUIBehaviour();

        if (type == FreezeType::individualFreeze)
        {
            if (shouldBeFrozen == frozenIndividually.get())
                return;

            if (shouldBeFrozen && output->getDestinationTrack() != nullptr)
            {
                ui.showInfoMessage (TRANS (cantFreezeMessage()));
                return;
            }

            frozenIndividually = shouldBeFrozen;
            return;
        }

        if (shouldBeFrozen == frozen.get() || edit.isStillLoading())
            return;

        if (shouldBeFrozen)
        {
            // A submix folder sums its tracks before its own plugins, so one of them
            // can't be replaced by a file on its own.
            auto* folder = getParentFolderTrack();

            if (output->getDestinationTrack() != nullptr
                 || (getParentTrack() != nullptr && folder != nullptr && folder->containsAnyProcessingPlugins()))
            {
                ui.showInfoMessage (TRANS (cantFreezeMessage()));
                return;
            }
        }

        frozen = shouldBeFrozen;
    }

    bool AudioTrack::canContainPlugin (Plugin* p) const
    {
        if (dynamic_cast<VCAPlugin*> (p) != nullptr)
            return false;

        if (auto* fp = dynamic_cast<FreezePointPlugin*> (p))
            if (fp->getOwnerAudioTrack() != this && hasFreezePointPlugin())
                return false;

        return true;
    }

    //==============================================================================
    /** Carries out freeze requests, and drops an individual freeze whose freeze point
        plugin has gone, on the message thread after the track's state has settled. */
    bool AudioTrack::mergeInMidiSequence (juce::MidiMessageSequence sequence, TimePosition offset, MidiClip* clip, int mode)
    {
        if (! juce::approximatelyEqual (offset.inUnits(), 0.0))
            sequence.addTimeToMessages (offset.inUnits());

        const auto first = TimePosition::fromUnits (sequence.getStartTime());
        const auto last = TimePosition::fromUnits (sequence.getEndTime());

        if (clip == nullptr)
        {
            for (auto* c : getClips())
            {
                const auto position = c->getPosition();

                if (position.getStart() < last && position.getEnd() > first)
                    if ((clip = dynamic_cast<MidiClip*> (c)) != nullptr)
                        break;
            }

            if (clip == nullptr)
                return false;
        }

        const auto margin = TimeDuration::fromUnits (0.1);

        if (first < clip->getPosition().getStart())
            clip->extendStart (juce::jmax (TimePosition(), first - margin));

        if (last > clip->getPosition().getEnd())
            clip->setEnd (last + margin, true);

        clip->mergeInMidiSequence (sequence, mode);
        return true;
    }

    //==============================================================================
    struct AudioTrack::FreezeUpdater  : public ValueTreeAllEventListener,
                                        public juce::AsyncUpdater
    {
        explicit FreezeUpdater (AudioTrack& t)
            : track (t), state (t.state)
        {
            state.addListener (this);
        }

        ~FreezeUpdater() override
        {
            state.removeListener (this);
            cancelPendingUpdate();
        }

        void valueTreeChanged() override
        {
            checkFreezePending = true;
            triggerAsyncUpdate();
        }

        void handleAsyncUpdate() override
        {
            if (freezePending)
            {
                freezePending = false;

                if (! track.isFrozen (FreezeType::groupFreeze))
                    track.setFrozen (true, FreezeType::individualFreeze);
            }

            if (checkFreezePending)
            {
                checkFreezePending = false;

                if (track.isFrozen (FreezeType::individualFreeze) && ! track.hasFreezePointPlugin())
                    track.setFrozen (false, FreezeType::individualFreeze);
            }
        }

        AudioTrack& track;
        juce::ValueTree state;
        bool freezePending = false, checkFreezePending = false;
    };

    //==============================================================================
    int AudioTrack::getIndexOfFreezePoint() const
    {
        const auto plugins = pluginList.getPlugins();

        for (int i = 0; i < plugins.size(); ++i)
            if (dynamic_cast<FreezePointPlugin*> (plugins.getObjectPointerUnchecked (i)) != nullptr)
                return i;

        return -1;
    }

    int AudioTrack::getIndexToInsertFreezePoint() const
    {
        const int setting = edit.engine.getPropertyStorage().getSetting (SettingID::freezePoint, 1);

        if (setting == 0)
            return 0;

        if (setting != 1 && setting != 2)
            return -1;

        if (auto* vp = pluginList.findFirstVolumeAndPanPlugin())
            return pluginList.indexOf (vp) + (setting == 2 ? 1 : 0);

        return -1;
    }

    void AudioTrack::performPendingPlaybackRestart()
    {
        // The freeze that follows must not render through a graph that still lacks
        // the new freeze point.
        if (edit.isTimerRunning())
            edit.timerCallback();
    }

    void AudioTrack::insertFreezePointAfterPlugin (Plugin* p)
    {
        if (p == nullptr || ! pluginList.contains (p))
            return;

        const Plugin::Ptr keepAlive (p);
        removeFreezePoints();

        const auto index = pluginList.indexOf (p);

        if (index < 0)
            return;

        pluginList.insertPlugin (FreezePointPlugin::create(), index + 1);
        performPendingPlaybackRestart();
    }

    void AudioTrack::removeFreezePoints()
    {
        const auto plugins = pluginList.getPlugins();

        for (int i = plugins.size(); --i >= 0;)
            if (auto* fp = dynamic_cast<FreezePointPlugin*> (plugins.getObjectPointerUnchecked (i)))
                fp->deleteFromParent();
    }

    void AudioTrack::freezeTrackAsync()
    {
        if (freezeUpdater == nullptr)
            return;

        freezeUpdater->freezePending = true;
        freezeUpdater->triggerAsyncUpdate();
    }

    void AudioTrack::setPluginsFrozen (juce::Range<int> indexRange)
    {
        const auto plugins = pluginList.getPlugins();

        for (int i = 0; i < plugins.size(); ++i)
            plugins.getObjectPointerUnchecked (i)->frozen.setValue (indexRange.contains (i), nullptr);
    }

    void AudioTrack::individualFreezeSwitchedOff()
    {
        // The freeze point that a freeze inserted by itself sits where a new one would
        // go; it leaves with the freeze, unless the plugin itself is switching it.
        const int setting = edit.engine.getPropertyStorage().getSetting (SettingID::freezePoint, 0);
        auto index = getIndexToInsertFreezePoint();

        if (setting != 2)
            index = index - 1 > 0 ? index - 1 : 0;

        if (getIndexOfFreezePoint() == index && freezePointChangeCount == 0)
            if (auto* fp = dynamic_cast<FreezePointPlugin*> (pluginList[index]))
                fp->deleteFromParent();

        setPluginsFrozen ({});

        // What the file held no longer plays, so it only takes up room.
        const auto file = getFreezeFileForTrack (*this);

        if (file.existsAsFile())
            AudioFile::deleteFiles (edit.engine, { file });

        changed();
    }

    void AudioTrack::freezeTrack()
    {
        CRASH_TRACER

        if (! hasFreezePointPlugin())
        {
            if (auto p = pluginList.insertPlugin (FreezePointPlugin::create(), getIndexToInsertFreezePoint()))
                if (auto* fp = dynamic_cast<FreezePointPlugin*> (p.get()))
                    fp->updateIndexRecord();

            performPendingPlaybackRestart();
        }

        const auto freezePoint = getIndexOfFreezePoint();
        const ScopedPluginDisabler pluginDisabler (*this, { freezePoint, pluginList.size() });

        const auto wasMuted = isMuted (true);
        setMute (false);

        const ScopedSoloSuspender soloSuspender (edit);

        juce::BigInteger tracksToDo;
        tracksToDo.setBit (getIndexInEditTrackList());

        const auto freezeFile = getFreezeFileForTrack (*this);
        AudioFile::deleteFiles (edit.engine, { freezeFile });

        juce::Array<EditItemID> trackIDs { itemID };
        juce::Array<Clip*> clips (getClips());

        for (auto* input : getInputTracks())
        {
            if (trackIDs.contains (input->itemID))
                continue;

            trackIDs.add (input->itemID);

            if (auto* ct = dynamic_cast<ClipTrack*> (input))
                clips.addArray (ct->getClips());
        }

        Renderer::ParameterSet params (edit);
        params.tracksToDo = tracksToDo;
        params.destFile = freezeFile;
        params.audioFormat = edit.engine.getAudioFileFormatManager().getFloatFormat();
        params.bitDepth = 16;
        params.blockSizeForAudio = edit.engine.getDeviceManager().getBlockSize();
        params.sampleRateForAudio = edit.engine.getDeviceManager().getSampleRate();
        params.time = { TimePosition(), getLengthIncludingInputTracks() };
        params.pluginsToUse = collectPluginsForRender (edit, trackIDs, clips);
        params.addAntiDenormalisationNoise = EditPlaybackContext::shouldAddAntiDenormalNoise (edit.engine);
        params.category = 7;

        {
            const Edit::RenderStatusScope renderStatus (edit, true);

            Renderer::renderForEdit (TRANS ("Creating track freeze for \"XDVX\"").replace ("XDVX", getName()) + "...", params);

            setPluginsFrozen ({ 0, std::max (getIndexOfFreezePoint(), 0) });
            setMute (wasMuted);

            if (! freezeFile.existsAsFile())
            {
                edit.engine.getUIBehaviour().showInfoMessage (TRANS ("Nothing to freeze"));
                setFrozen (false, FreezeType::individualFreeze);
            }
            else
            {
                changed();
            }
        }
    }
}
