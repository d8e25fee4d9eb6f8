#include "engine/model/tracks/AudioTrack.h"

#include "engine/model/clips/Clip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/internal/LevelMeterPlugin.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/Identifiers.h"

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

        // Still to come with their subsystems: the parsed MIDI note names and the MIDI
        // view range check, the track's own wave and MIDI input devices, the freeze
        // updater, and the recomputing of audio clips' automatic crossfades when a
        // clip's start or length changes.

        output = std::make_unique<TrackOutput> (*this);
    }

    AudioTrack::~AudioTrack()
    {
        // Once the track has input devices of its own, the playback context is released
        // here and other tracks' inputs drop those devices.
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

        // Switching off an individual freeze whose file has gone comes with freezing.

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

        // The aliases of the track's own input devices follow the name once they exist.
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
        // Refusing while an input that targets this track records comes with the
        // edit's input devices.
        maxInputs = newMax;
    }

    bool AudioTrack::receivesLiveInput() const
    {
        // Live inputs belong to the playback context, which edits don't have yet.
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
                // The edit's inputs drop this track as a target once they exist.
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
            }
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

    void AudioTrack::setFrozen (bool shouldBeFrozen, FreezeType type)
    {
        if (type == FreezeType::groupFreeze || type == FreezeType::anyFreeze)
            frozen = shouldBeFrozen;

        if (type == FreezeType::individualFreeze || type == FreezeType::anyFreeze)
            frozenIndividually = shouldBeFrozen;

        changed();
    }
}
