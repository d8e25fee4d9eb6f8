#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "engine/utilities/Time.h"

#include <atomic>
#include <memory>

namespace quellmark::engine
{
    class Edit;
    class Engine;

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

        /** Starts playback; until it stops, it counts among the engine's playing transports. */
        void performPlay();
        bool isRecording() const                        { return recording.get(); }

        /** Starts recording: writes the MMC choice into the transport state, refuses
            nothing for want of armed inputs, then sets the recording flag. */
        void record (bool justSendMMCIfEnabled);

        /** Writes the four choices into the transport state, then stops playback and recording. */
        void stop (bool discardRecordings, bool clearDevices,
                   bool canSendMMCStop = true, bool invertReturnToStartPosSelection = false);

        /** Stops the transport of every active edit of the engine. */
        static void stopAllTransports (Engine&, bool discardRecordings, bool clearDevices);

        /** Lets go of the playback context, when there is one. */
        void releasePlaybackContext();

        /** Makes the playback context when there is none; nothing for an edit that
            never plays live. */
        void allocatePlaybackContext (bool alwaysRebuild);

        bool isPlaybackContextAllocated() const noexcept    { return playbackContextAllocated; }

        /** While positive, playback isn't rebuilt, and the clips' proxy checks wait. */
        std::atomic<int> playbackRebuildHoldCount { 0 };

        /** Has the file-flush timer purge the edit's orphaned freeze and proxy files the
            next time it finds the transport neither playing nor recording. */
        void requestFilePurge() noexcept                    { filePurgeRequested = true; }
        bool isFilePurgeRequested() const noexcept          { return filePurgeRequested.load(); }

        /** Whether playback loops between the loop points, and whether edits snap to
            the timecode grid. */
        juce::CachedValue<bool> looping, snapToTimecode;

    private:
        juce::CachedValue<TimePosition> position, loopPoint1, loopPoint2;
        juce::CachedValue<bool> playing, recording;
        bool playbackContextAllocated = false;
        bool countedAsPlaying = false;
        std::atomic<bool> filePurgeRequested { false };

        struct FileFlushTimer;
        std::unique_ptr<FileFlushTimer> fileFlushTimer;

        void stopCountingAsPlaying();
        void flushFiles();

        JUCE_DECLARE_NON_COPYABLE (TransportControl)
    };
}
