#include "engine/model/tracks/TrackOutput.h"

#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

#include <optional>

namespace quellmark::engine
{
    namespace
    {
        const juce::String storedTrackPrefix ("track ");

        juce::String getShownTrackPrefix()
        {
            return TRANS ("Track") + " ";
        }

        // "Track 3 (Bass)" and "track 3" both give 3.
        int readTrackNumber (const juce::String& text)
        {
            return text.upToFirstOccurrenceOf ("(", false, false).trim().getTrailingIntValue();
        }

        juce::Array<AudioTrack*> getAudioTracksInOrder (const Edit& edit)
        {
            juce::Array<AudioTrack*> tracks;

            edit.visitAllTracksRecursive ([&tracks] (Track& t)
                                          {
                                              if (auto* at = dynamic_cast<AudioTrack*> (&t))
                                                  tracks.add (at);

                                              return true;
                                          });

            return tracks;
        }

        //==============================================================================
        // An output device as the device manager's lists know it. The lists hold only
        // the devices in use, so a device found there counts as enabled.
        struct FoundDevice
        {
            juce::String name;
            bool isMidi = false;
        };

        std::optional<FoundDevice> findOutputDeviceWithName (DeviceManager& dm, const juce::String& name)
        {
            const auto audioOutputs = dm.getWaveOutputDeviceNames();
            const auto midiOutputs = dm.getMidiOutputDeviceNames();

            if (name == DeviceManager::getDefaultAudioOutputName (false))
            {
                if (juce::isPositiveAndBelow (dm.getDefaultWaveOutIndex(), audioOutputs.size()))
                    return FoundDevice { audioOutputs[dm.getDefaultWaveOutIndex()], false };

                return {};
            }

            if (name == DeviceManager::getDefaultMidiOutputName (false))
            {
                if (juce::isPositiveAndBelow (dm.getDefaultMidiOutIndex(), midiOutputs.size()))
                    return FoundDevice { midiOutputs[dm.getDefaultMidiOutIndex()], true };

                return {};
            }

            if (audioOutputs.contains (name))
                return FoundDevice { name, false };

            if (midiOutputs.contains (name))
                return FoundDevice { name, true };

            return {};
        }

        std::optional<FoundDevice> findOwnDevice (const TrackOutput& output)
        {
            return findOutputDeviceWithName (output.owner.edit.engine.getDeviceManager(), output.outputDevice.get());
        }
    }

    //==============================================================================
    TrackOutput::TrackOutput (Track& t)
        : owner (t)
    {
        auto* um = &owner.edit.getUndoManager();

        state = owner.state.getChildWithName (IDs::OUTPUTDEVICES);

        if (! state.isValid())
        {
            state = juce::ValueTree (IDs::OUTPUTDEVICES);
            owner.state.addChild (state, -1, um);
        }

        deviceState = state.getChildWithName (IDs::DEVICE);

        if (! deviceState.isValid())
        {
            deviceState = juce::ValueTree (IDs::DEVICE);
            state.addChild (deviceState, -1, um);
        }

        outputDevice.referTo (deviceState, IDs::name, um);
        state.addListener (this);
    }

    TrackOutput::~TrackOutput()
    {
        state.removeListener (this);
    }

    //==============================================================================
    AudioTrack* TrackOutput::getDestinationTrack() const
    {
        if (destTrackID.isInvalid())
            return nullptr;

        auto* dest = dynamic_cast<AudioTrack*> (findTrackForID (owner.edit, destTrackID));
        return dest != static_cast<Track*> (&owner) ? dest : nullptr;
    }

    bool TrackOutput::feedsInto (const Track& target) const
    {
        // Loops are refused when a destination is chosen, but a chain is still walked
        // with a guard, so that a damaged edit can't hang the caller.
        juce::Array<const TrackOutput*> visited;

        for (auto* output = this; output != nullptr && ! visited.contains (output);)
        {
            visited.add (output);
            auto* dest = output->getDestinationTrack();

            if (dest == nullptr)
                return false;

            if (dest == &target)
                return true;

            output = &dest->getOutput();
        }

        return false;
    }

    bool TrackOutput::hasOwnOutputDevice() const
    {
        return findOwnDevice (*this).has_value();
    }

    bool TrackOutput::ownOutputDeviceIsMidi() const
    {
        auto device = findOwnDevice (*this);
        return device.has_value() && device->isMidi;
    }

    bool TrackOutput::reachesAudioOutput() const
    {
        auto device = findOwnDevice (*this);

        if (device.has_value() && ! device->isMidi)
            return true;

        if (auto* dest = getDestinationTrack())
            return dest->canPlayAudio();

        return false;
    }

    juce::String TrackOutput::getOutputName() const
    {
        if (auto* dest = getDestinationTrack())
            return getShownTrackPrefix() + juce::String (dest->getAudioTrackNumber());

        return outputDevice.get();
    }

    juce::String TrackOutput::describeOutput() const
    {
        auto* dest = getDestinationTrack();

        if (dest == nullptr)
        {
            if (auto device = findOwnDevice (*this))
                return device->name;

            return outputDevice.get();
        }

        const auto number = juce::String (dest->getAudioTrackNumber());
        const auto destName = dest->getName();

        if (destName.startsWithIgnoreCase (getShownTrackPrefix()))
            return TRANS ("Feeds into track 123").replace ("123", number);

        return TRANS ("Feeds into track 123 (XZZX)").replace ("123", number).replace ("XZZX", destName);
    }

    bool TrackOutput::goesToDevice (const juce::String& deviceName, bool compareDefaultDevices) const
    {
        if (auto* dest = getDestinationTrack())
            return deviceName.startsWithIgnoreCase (getShownTrackPrefix())
                    && readTrackNumber (deviceName) == dest->getAudioTrackNumber();

        const auto stored = outputDevice.get();

        if (stored.equalsIgnoreCase (deviceName))
            return true;

        if (compareDefaultDevices)
        {
            auto& dm = owner.edit.engine.getDeviceManager();

            for (auto defaultName : { DeviceManager::getDefaultAudioOutputName (false),
                                      DeviceManager::getDefaultMidiOutputName (false) })
            {
                if (auto defaultDevice = findOutputDeviceWithName (dm, defaultName))
                {
                    const auto& d = defaultDevice->name;

                    if ((deviceName.equalsIgnoreCase (defaultName) && stored.equalsIgnoreCase (d))
                        || (deviceName.equalsIgnoreCase (d) && stored.equalsIgnoreCase (defaultName)))
                        return true;
                }
            }
        }

        return false;
    }

    //==============================================================================
    void TrackOutput::setOutputName (const juce::String& name)
    {
        if (name.startsWith (getShownTrackPrefix()))
            outputDevice = storedTrackPrefix + juce::String (readTrackNumber (name));
        else
            outputDevice = name;
    }

    void TrackOutput::setOutputToTrack (AudioTrack* track)
    {
        outputDevice = track != nullptr ? storedTrackPrefix + juce::String (track->getAudioTrackNumber())
                                        : juce::String();
    }

    void TrackOutput::setOutputToDefault (bool midi)
    {
        outputDevice = midi ? DeviceManager::getDefaultMidiOutputName (false)
                            : DeviceManager::getDefaultAudioOutputName (false);
    }

    void TrackOutput::refreshDestination()
    {
        // Whatever this output fed no longer sounds the way its freeze file does; a
        // track being loaded changes nothing, so its freeze and its destination's stay.
        const bool isLoading = owner.edit.isStillLoading();

        if (! isLoading)
        {
            juce::Array<AudioTrack*> reached;

            for (auto* dest = getDestinationTrack(); dest != nullptr && ! reached.contains (dest);
                 dest = dest->getOutput().getDestinationTrack())
            {
                reached.add (dest);
                dest->setFrozen (false, Track::FreezeType::groupFreeze);
            }
        }

        const auto oldDestTrackID = destTrackID;
        destTrackID = {};

        const auto stored = outputDevice.get();

        if (stored.startsWith (storedTrackPrefix))
        {
            const int number = readTrackNumber (stored);
            const auto audioTracks = getAudioTracksInOrder (owner.edit);

            // A track's number is its position among the audio tracks, counted from 1.
            if (auto* candidate = audioTracks[number - 1])
            {
                auto& candidateOutput = candidate->getOutput();
                auto* candidateDest = candidateOutput.getDestinationTrack();
                const bool leadsBackHere = candidateDest == &owner || candidateOutput.feedsInto (owner);

                if (! leadsBackHere)
                    destTrackID = candidate->itemID;
            }

            if (destTrackID == oldDestTrackID)
                return;
        }

        owner.edit.restartPlayback();
        owner.changed();

        if (! isLoading)
            owner.setFrozen (false, Track::FreezeType::groupFreeze);
    }

    //==============================================================================
    void TrackOutput::listOutputDeviceChoices (const juce::Array<Track*>& tracks,
                                               juce::StringArray& names, juce::StringArray& shownNames,
                                               juce::BigInteger& audioBits, juce::BigInteger& midiBits)
    {
        if (tracks.isEmpty())
            return;

        audioBits.setBit (names.size());
        names.add (DeviceManager::getDefaultAudioOutputName (false));
        shownNames.add (DeviceManager::getDefaultAudioOutputName (true));

        midiBits.setBit (names.size());
        names.add (DeviceManager::getDefaultMidiOutputName (false));
        shownNames.add (DeviceManager::getDefaultMidiOutputName (true));

        auto& dm = tracks.getFirst()->edit.engine.getDeviceManager();

        // LATER(OutputDevice): show a device's alias; the device lists carry none, so a device shows its name.
        // LATER(ControlSurface): leave out the MIDI outputs an active controller takes.
        for (auto& name : dm.getWaveOutputDeviceNames())
        {
            audioBits.setBit (names.size());
            names.add (name);
            shownNames.add (name);
        }

        for (auto& name : dm.getMidiOutputDeviceNames())
        {
            midiBits.setBit (names.size());
            names.add (name);
            shownNames.add (name);
        }
    }

    void TrackOutput::listOutputChoices (const juce::Array<Track*>& tracks,
                                         juce::StringArray& names, juce::StringArray& shownNames,
                                         juce::BigInteger& audioBits, juce::BigInteger& midiBits)
    {
        if (tracks.isEmpty())
            return;

        listOutputDeviceChoices (tracks, names, shownNames, audioBits, midiBits);

        const auto audioTracks = getAudioTracksInOrder (tracks.getFirst()->edit);

        for (int i = 0; i < audioTracks.size(); ++i)
        {
            auto* candidate = audioTracks.getUnchecked (i);

            if (tracks.contains (candidate))
                continue;

            bool feedsOneOfThem = false;

            for (auto* t : tracks)
                feedsOneOfThem = feedsOneOfThem || candidate->getOutput().feedsInto (*t);

            if (feedsOneOfThem)
                continue;

            auto text = getShownTrackPrefix() + juce::String (i + 1);
            const auto candidateName = candidate->getName();

            if (! candidateName.startsWithIgnoreCase (getShownTrackPrefix()))
                text << " (" << candidateName << ")";

            names.add (text);
            shownNames.add (text);
        }
    }

    //==============================================================================
    void TrackOutput::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
    {
        if (property == IDs::name && v.hasType (IDs::DEVICE) && v.getParent() == state)
        {
            // The cached value may not have heard of the change yet.
            outputDevice.forceUpdateOfCachedValue();
            refreshDestination();
        }
    }
}
