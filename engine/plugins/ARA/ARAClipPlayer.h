#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quellmark::engine
{
    class Edit;
    class AudioClipBase;
    class MelodyneFileReader;

    /** ARA editing and playback of one audio clip through an ARA-compatible plugin
        (Melodyne). This build has no ARA host, so no player ever gets set up: the clip
        then tells the user why it can't play through Melodyne. */
    class ARAClipPlayer
    {
    public:
        ARAClipPlayer (Edit&, MelodyneFileReader&, AudioClipBase&);
        ~ARAClipPlayer();

        /** Loads the plugin and hands it the clip's audio; false when no ARA plugin
            could be set up for the clip. */
        bool initialise();
        bool isInitialised() const noexcept                 { return initialised; }

        /** Tells the plugin that the clip's audio or its placement changed. */
        void updateContent();

        /** The notes the plugin found in the clip's audio, each note-on matched with its
            note-off; empty before the plugin has analysed anything. */
        juce::MidiMessageSequence getAnalysedMIDISequence() const;

        /** Asks the plugin's document controller to show this clip's playback region and
            brings up the plugin's window; false when there is no plugin to show. */
        bool showClipInEditor();

        Edit& edit;
        MelodyneFileReader& reader;
        AudioClipBase& clip;

    private:
        bool initialised = false;
        juce::MidiMessageSequence analysedNotes;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ARAClipPlayer)
    };
}
