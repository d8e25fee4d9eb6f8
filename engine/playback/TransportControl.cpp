#include "engine/playback/TransportControl.h"
#include "engine/model/edit/ActiveEditList.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/TransportIdentifiers.h"
#include "engine/utilities/TemporaryFileManager.h"

namespace quellmark::engine
{
    static TimePosition clampToEditLimits (TimePosition t)
    {
        return TimePosition::fromUnits (juce::jlimit (0.0, Edit::maximumLengthSeconds, t.inUnits()));
    }

    struct TransportControl::FileFlushTimer  : private juce::Timer
    {
        explicit FileFlushTimer (TransportControl& t) : transport (t)   { startTimer (500); }
        ~FileFlushTimer() override                                      { stopTimer(); }

        void timerCallback() override                                   { transport.flushFiles(); }

        TransportControl& transport;
    };

    TransportControl::TransportControl (Edit& e, const juce::ValueTree& transportState)
        : edit (e), state (transportState)
    {
        jassert (state.hasType (IDs::TRANSPORT));

        position.referTo (state, IDs::position, nullptr);
        loopPoint1.referTo (state, IDs::loopPoint1, nullptr);
        loopPoint2.referTo (state, IDs::loopPoint2, nullptr);
        playing.referTo (state, IDs::playing, nullptr);
        recording.referTo (state, IDs::recording, nullptr);
        looping.referTo (state, IDs::looping, nullptr);
        snapToTimecode.referTo (state, IDs::snapToTimecode, nullptr, true);

        fileFlushTimer = std::make_unique<FileFlushTimer> (*this);
    }

    TransportControl::~TransportControl()
    {
        fileFlushTimer.reset();
        stopCountingAsPlaying();
        releasePlaybackContext();
    }

    void TransportControl::performPlay()
    {
        if (! countedAsPlaying)
        {
            countedAsPlaying = true;
            edit.engine.getActiveEdits().playingTransportCount.fetch_add (1);
        }

        playing = true;
    }

    void TransportControl::stopCountingAsPlaying()
    {
        if (countedAsPlaying)
        {
            countedAsPlaying = false;
            edit.engine.getActiveEdits().playingTransportCount.fetch_sub (1);
        }
    }

    void TransportControl::flushFiles()
    {
        if (filePurgeRequested.load() && ! isPlaying() && ! isRecording())
        {
            filePurgeRequested = false;
            TemporaryFileManager::purgeOrphanFreezeAndProxyFiles (edit);
        }
    }

    void TransportControl::setPosition (TimePosition t)
    {
        position = clampToEditLimits (t);
    }

    TimeRange TransportControl::getLoopRange() const
    {
        const auto p1 = loopPoint1.get();
        const auto p2 = loopPoint2.get();
        return TimeRange::between (p1, p2);
    }

    void TransportControl::setLoopRange (TimeRange range)
    {
        loopPoint1 = clampToEditLimits (range.getStart());
        loopPoint2 = clampToEditLimits (range.getEnd());
    }

    void TransportControl::record (bool justSendMMCIfEnabled)
    {
        state.setProperty (IDs::justSendMMCIfEnabled, justSendMMCIfEnabled, nullptr);
        state.setProperty (IDs::allowRecordingIfNoInputsArmed, false, nullptr);
        recording = true;
    }

    void TransportControl::stopAllTransports (Engine& engine, bool discardRecordings, bool clearDevices)
    {
        for (auto* edit : engine.getActiveEdits().getEdits())
            edit->getTransport().stop (discardRecordings, clearDevices);
    }

    void TransportControl::stop (bool discardRecordings, bool clearDevices,
                                 bool canSendMMCStop, bool invertReturnToStartPosSelection)
    {
        state.setProperty (IDs::discardRecordings, discardRecordings, nullptr);
        state.setProperty (IDs::clearDevices, clearDevices, nullptr);
        state.setProperty (IDs::canSendMMCStop, canSendMMCStop, nullptr);
        state.setProperty (IDs::invertReturnToStartPosSelection, invertReturnToStartPosSelection, nullptr);
        playing = false;
        recording = false;
        stopCountingAsPlaying();
    }

    void TransportControl::releasePlaybackContext()
    {
        // LATER(EditNodeBuilder): delete the playback context and its graph.
        playbackContextAllocated = false;
    }

    void TransportControl::allocatePlaybackContext (bool alwaysRebuild)
    {
        if (edit.hasRole (Edit::roleNoLivePlayback))
            return;

        // LATER(EditNodeBuilder): create the playback context and (re)build its graph.
        juce::ignoreUnused (alwaysRebuild);
        playbackContextAllocated = true;
    }
}
