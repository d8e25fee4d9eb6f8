#pragma once

#include "engine/model/edit/EditItemID.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class AudioTrack;
    class Track;

    //==============================================================================
    /**
        Where a track's signal goes: the default audio or MIDI output, a named output
        device, or into another audio track.

        The choice is one stored text, the "name" of the DEVICE child of the track's
        OUTPUTDEVICES tree: "(default audio output)", "(default MIDI output)", a device
        name, or "track " and the number of an audio track (its 1-based position among
        all audio tracks in depth-first order). Whenever the text changes, the output
        works out the destination track from it, refusing one that would close a loop.

        Message thread only.
    */
    class TrackOutput  : private juce::ValueTree::Listener
    {
    public:
        explicit TrackOutput (Track& owner);
        ~TrackOutput() override;

        //==============================================================================
        /** The audio track this output feeds, or null; never the owner itself. */
        AudioTrack* getDestinationTrack() const;

        /** Whether the signal reaches the track, directly or along a chain of destinations. */
        bool feedsInto (const Track&) const;

        /** Whether the own device is an audio output, else whether the destination can
            play audio. */
        bool reachesAudioOutput() const;

        /** Whether the own device (destinations not followed) is a known output device,
            and whether that device is a MIDI output. */
        bool hasOwnOutputDevice() const;
        bool ownOutputDeviceIsMidi() const;

        /** "Track 3" for a destination, else the stored text. */
        juce::String getOutputName() const;

        /** The text the track shows for its output. */
        juce::String describeOutput() const;

        /** Whether the output plays through the named device, or the named track. */
        bool goesToDevice (const juce::String& deviceName, bool compareDefaultDevices) const;

        //==============================================================================
        /** "Track 3 (Bass)" is stored as "track 3"; any other text as it is. */
        void setOutputName (const juce::String&);

        /** Routes into the track; null chooses nothing. */
        void setOutputToTrack (AudioTrack*);

        void setOutputToDefault (bool midi);

        /** Works out the destination track from the stored text, refusing a track whose
            own output already leads back here; restarts playback when it changed. */
        void refreshDestination();

        //==============================================================================
        /** The stored names and the names to show of the devices the tracks may use, with
            the indices of the audio and MIDI choices set in the bit sets. */
        static void listOutputDeviceChoices (const juce::Array<Track*>& tracksBeingRouted,
                                             juce::StringArray& names, juce::StringArray& shownNames,
                                             juce::BigInteger& audioBits, juce::BigInteger& midiBits);

        /** The device choices, then every audio track that may take the tracks' signal
            without closing a loop. */
        static void listOutputChoices (const juce::Array<Track*>& tracksBeingRouted,
                                       juce::StringArray& names, juce::StringArray& shownNames,
                                       juce::BigInteger& audioBits, juce::BigInteger& midiBits);

        //==============================================================================
        Track& owner;
        juce::ValueTree state;

        /** The one stored part of the output. */
        juce::CachedValue<juce::String> outputDevice;

    private:
        juce::ValueTree deviceState;
        EditItemID destTrackID;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackOutput)
    };
}
