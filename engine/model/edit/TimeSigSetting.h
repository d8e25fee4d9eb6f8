#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "engine/model/tracks/TrackItem.h"
#include "engine/utilities/Time.h"
#include "engine/utilities/ValueTreeAllEventListener.h"

namespace quellmark::engine
{
    class TempoSequence;

    /** A time-signature point: from its start beat, bars have `numerator` beats of
        the note value `denominator`. It lies on the edit's tempo track. */
    class TimeSigSetting  : public TrackItem,
                            private ValueTreeAllEventListener
    {
    public:
        TimeSigSetting (TempoSequence&, const juce::ValueTree&);
        ~TimeSigSetting() override;

        using Ptr = juce::ReferenceCountedObjectPtr<TimeSigSetting>;

        /** "4/4", "6/8"... */
        juce::String getName() const override;
        juce::String getText() const                    { return getName(); }

        /** Reads "n/d": the part before the first "/" and the part after the last,
            each trimmed. Text without "/", or with a part that is not a whole number
            of at least 1, changes nothing. */
        void setFromText (const juce::String&);

        Track* getTrack() const override;

        /** From this point's start time to the next point's, or one second for the last. */
        ClipPosition getPosition() const override;

        juce::String getSelectableDescription() override;

        //==============================================================================
        juce::ValueTree state;
        TempoSequence& ownerSequence;

        juce::CachedValue<BeatPosition> startBeat;
        juce::CachedValue<int> numerator, denominator;
        juce::CachedValue<bool> triplets;

        /** Written by each rebuild of the tempo map; stale until then. */
        double startTime = 0.0;

    private:
        void valueTreeChanged() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeSigSetting)
    };
}
