#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "engine/selection/CurveEditorPoint.h"
#include "engine/utilities/Time.h"

namespace quellmark::engine
{
    class Edit;
    class TempoSequence;
    class TimeSigSetting;

    /**
        A tempo point: from its start beat the tempo is its bpm, changing towards the
        next point's bpm along its curve (0 a straight ramp, 1 hold then jump, -1
        jump at once).
    */
    class TempoSetting  : public juce::ReferenceCountedObject,
                          public CurveEditorPoint
    {
    public:
        TempoSetting (TempoSequence&, const juce::ValueTree&);
        ~TempoSetting() override;

        using Ptr = juce::ReferenceCountedObjectPtr<TempoSetting>;

        static constexpr double minBPM = 20.0;
        static constexpr double maxBPM = 300.0;

        /** Sets all three values, clamping the tempo to 20..300 bpm and the curve to
            -1..1. With remapEdit, clips, automation and the loop range keep their
            beat positions. */
        void set (BeatPosition, double bpm, float curve, bool remapEdit);

        /** The time of the start beat under a current tempo map. */
        TimePosition getStartTime();

        /** The time-signature point in force at this point's start beat. */
        TimeSigSetting* getMatchingTimeSig();

        Edit& getEdit() const;

        juce::String getSelectableDescription() override;

        //==============================================================================
        TempoSequence& ownerSequence;
        juce::ValueTree state;

        juce::CachedValue<BeatPosition> startBeat;
        juce::CachedValue<double> bpm;
        juce::CachedValue<float> curve;

        /** Written by each rebuild of the tempo map; stale until then. */
        double startTime = 0.0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoSetting)
    };
}
