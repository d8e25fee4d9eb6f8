#include "engine/model/edit/TimeSigSetting.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/TempoTrack.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"

namespace quellmark::engine
{
    TimeSigSetting::TimeSigSetting (TempoSequence& seq, const juce::ValueTree& v)
        : TrackItem (seq.edit, {}, Type::timeSig),
          state (v), ownerSequence (seq)
    {
        auto* um = &edit.getUndoManager();
        startBeat.referTo (state, IDs::startBeat, um, BeatPosition());
        numerator.referTo (state, IDs::numerator, um, 4);
        denominator.referTo (state, IDs::denominator, um, 4);
        triplets.referTo (state, IDs::triplets, um, false);

        state.addListener (this);
    }

    TimeSigSetting::~TimeSigSetting()
    {
        state.removeListener (this);
        notifyListenersOfDeletion();
    }

    juce::String TimeSigSetting::getName() const
    {
        return juce::String (numerator.get()) + "/" + juce::String (denominator.get());
    }

    void TimeSigSetting::setFromText (const juce::String& text)
    {
        if (! text.containsChar ('/'))
            return;

        const int num = text.upToFirstOccurrenceOf ("/", false, false).trim().getIntValue();
        const int den = text.fromLastOccurrenceOf ("/", false, false).trim().getIntValue();

        // Bars of no beats, or beats of no length, mean nothing: keep the old values.
        if (num < 1 || den < 1)
            return;

        numerator = num;
        denominator = den;
    }

    Track* TimeSigSetting::getTrack() const
    {
        return edit.getTempoTrack();
    }

    ClipPosition TimeSigSetting::getPosition() const
    {
        ownerSequence.flushPendingUpdates();

        const auto start = TimePosition::fromUnits (startTime);
        auto end = start + TimeDuration::fromUnits (1.0);

        const int index = ownerSequence.findTimeSigIndex (*this);

        if (index >= 0)
            if (auto* next = ownerSequence.getTimeSig (index + 1))
                end = TimePosition::fromUnits (next->startTime);

        return { TimeRange (start, end), {} };
    }

    juce::String TimeSigSetting::getSelectableDescription()
    {
        return TRANS ("Time Signature");
    }

    void TimeSigSetting::valueTreeChanged()
    {
        changed();
    }
}
