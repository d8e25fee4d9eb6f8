#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "engine/utilities/Time.h"

namespace quellmark::engine
{
    class Edit;

    /**
        The transport of one edit: play position, loop range and the play and record
        states, all kept in the edit's TRANSPORT tree.
    */
    class TransportControl
    {
    public:
        TransportControl (Edit&, const juce::ValueTree& transportState);
        ~TransportControl();

        Edit& edit;
        juce::ValueTree state;

        //==============================================================================
        TimePosition getPosition() const                { return position.get(); }

        /** Moves the play head, kept within 0 and the longest an edit can be. */
        void setPosition (TimePosition);

        /** The two loop points, the smaller as start. */
        TimeRange getLoopRange() const;

        /** Sets both loop points, each kept within 0 and the longest an edit can be. */
        void setLoopRange (TimeRange);

        bool isPlaying() const                          { return playing.get(); }
        bool isRecording() const                        { return recording.get(); }

        /** Starts recording: writes the MMC choice into the transport state, refuses
            nothing for want of armed inputs, then sets the recording flag. */
        void record (bool justSendMMCIfEnabled);

        /** Writes the four choices into the transport state, then stops playback and recording. */
        void stop (bool discardRecordings, bool clearDevices,
                   bool canSendMMCStop = true, bool invertReturnToStartPosSelection = false);

        /** Lets go of the playback context, when there is one. */
        void releasePlaybackContext();

        /** Makes the playback context when there is none; nothing for an edit that
            never plays live. */
        void allocatePlaybackContext (bool alwaysRebuild);

        bool isPlaybackContextAllocated() const noexcept    { return playbackContextAllocated; }

        /** Whether playback loops between the loop points, and whether edits snap to
            the timecode grid. */
        juce::CachedValue<bool> looping, snapToTimecode;

    private:
        juce::CachedValue<TimePosition> position, loopPoint1, loopPoint2;
        juce::CachedValue<bool> playing, recording;
        bool playbackContextAllocated = false;

        JUCE_DECLARE_NON_COPYABLE (TransportControl)
    };
}
