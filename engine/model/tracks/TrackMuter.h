#pragma once

#include "engine/model/tracks/AudioTrack.h"

#include <juce_events/juce_events.h>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Silences the notes left hanging when a MIDI clip of a track is muted while it
        plays: sends All Notes Off on every channel through the track's live MIDI path,
        then deletes itself.

        The track holds at most one pending muter; message thread only.
    */
    class AudioTrack::TrackMuter  : public juce::AsyncUpdater
    {
    public:
        explicit TrackMuter (AudioTrack&);
        ~TrackMuter() override;

        /** Whether a change of this property of a state below the track asks for a muter:
            a MIDI clip switched to muted that does not keep processing its MIDI. */
        static bool isMuteNeedingNotesOff (const juce::ValueTree& clipState, const juce::Identifier& property);

    private:
        AudioTrack& track;

        void handleAsyncUpdate() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackMuter)
    };
}
