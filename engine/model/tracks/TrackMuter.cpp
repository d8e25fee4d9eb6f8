#include "engine/model/tracks/TrackMuter.h"

#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

namespace quellmark::engine
{
    AudioTrack::TrackMuter::TrackMuter (AudioTrack& t)
        : track (t)
    {
    }

    AudioTrack::TrackMuter::~TrackMuter()
    {
        cancelPendingUpdate();
    }

    bool AudioTrack::TrackMuter::isMuteNeedingNotesOff (const juce::ValueTree& clipState, const juce::Identifier& property)
    {
        return property == IDs::mute
                && clipState.hasType (IDs::MIDICLIP)
                && static_cast<bool> (clipState[IDs::mute])
                && ! static_cast<bool> (clipState.getProperty (IDs::processMidiWhenMuted, false));
    }

    void AudioTrack::TrackMuter::handleAsyncUpdate()
    {
        for (int channel = 1; channel <= 16; ++channel)
        {
            const juce::uint8 data[] = { static_cast<juce::uint8> (0xb0 + channel - 1), 123, 0 };
            track.pushLiveMidiMessage (juce::MidiMessage (data, 3, 0.0), 0);
        }

        // This deletes the muter itself, so nothing may follow.
        track.trackMuter.reset();
    }
}
