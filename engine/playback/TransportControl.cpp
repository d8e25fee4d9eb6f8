#include "engine/playback/TransportControl.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/Identifiers.h"

namespace quellmark::engine
{
    static TimePosition clampToEditLimits (TimePosition t)
    {
        return TimePosition::fromUnits (juce::jlimit (0.0, Edit::maximumLengthSeconds, t.inUnits()));
    }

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
    }

    TransportControl::~TransportControl()
    {
        releasePlaybackContext();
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

    void TransportControl::stop (bool discardRecordings, bool clearDevices,
                                 bool canSendMMCStop, bool invertReturnToStartPosSelection)
    {
        state.setProperty (IDs::discardRecordings, discardRecordings, nullptr);
        state.setProperty (IDs::clearDevices, clearDevices, nullptr);
        state.setProperty (IDs::canSendMMCStop, canSendMMCStop, nullptr);
        state.setProperty (IDs::invertReturnToStartPosSelection, invertReturnToStartPosSelection, nullptr);
        playing = false;
        recording = false;
    }

    void TransportControl::releasePlaybackContext()
    {
        // TODO: delete the playback context and its graph once it exists.
        playbackContextAllocated = false;
    }

    void TransportControl::allocatePlaybackContext (bool alwaysRebuild)
    {
        if (edit.hasRole (Edit::roleNoLivePlayback))
            return;

        // TODO: create the playback context and (re)build its graph once it exists.
        juce::ignoreUnused (alwaysRebuild);
        playbackContextAllocated = true;
    }
}
