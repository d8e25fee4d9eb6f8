#include "engine/model/edit/TempoSetting.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"

namespace quellmark::engine
{
    TempoSetting::TempoSetting (TempoSequence& seq, const juce::ValueTree& v)
        : ownerSequence (seq), state (v)
    {
        auto* um = &getEdit().getUndoManager();
        startBeat.referTo (state, IDs::startBeat, um, BeatPosition());
        bpm.referTo (state, IDs::bpm, um, 120.0);
        curve.referTo (state, IDs::curve, um, 0.0f);
    }

    TempoSetting::~TempoSetting()
    {
        notifyListenersOfDeletion();
    }

    Edit& TempoSetting::getEdit() const
    {
        return ownerSequence.edit;
    }

    juce::String TempoSetting::getSelectableDescription()
    {
        return TRANS ("Tempo");
    }

    void TempoSetting::set (BeatPosition newStart, double newBPM, float newCurve, bool remapEdit)
    {
        // Undo may have changed the tree behind the cached values.
        startBeat.forceUpdateOfCachedValue();
        bpm.forceUpdateOfCachedValue();
        curve.forceUpdateOfCachedValue();

        // A value that is not a number can't be clamped into anything meaningful.
        if (! (std::isfinite (newBPM) && std::isfinite (newCurve)))
            return;

        newBPM = juce::jlimit (minBPM, maxBPM, newBPM);
        newCurve = juce::jlimit (-1.0f, 1.0f, newCurve);

        if (newBPM == bpm.get() && newStart == startBeat.get() && newCurve == curve.get())
            return;

        std::unique_ptr<TempoSequence::EditPositionSnapshot> snapshot;

        if (remapEdit)
            snapshot = std::make_unique<TempoSequence::EditPositionSnapshot> (getEdit());

        bpm = newBPM;
        curve = newCurve;
        startBeat = newStart;

        changed();

        if (snapshot != nullptr)
            snapshot->restore (getEdit());
    }

    TimePosition TempoSetting::getStartTime()
    {
        ownerSequence.flushPendingUpdates();
        return TimePosition::fromUnits (startTime);
    }

    TimeSigSetting* TempoSetting::getMatchingTimeSig()
    {
        return ownerSequence.getTimeSigAtBeat (startBeat.get());
    }
}
