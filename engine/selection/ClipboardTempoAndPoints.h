#pragma once

#include "engine/model/automation/AutomationCurve.h"
#include "engine/selection/Clipboard.h"
#include "engine/utilities/Time.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace quellmark::engine
{
    class TempoSequence;
    class TimeSigSetting;
    class PitchSetting;

    //==============================================================================
    /** Tempo points of a stretch of time, relative to its first whole beat. Pasted so
        that they fill a target range, with the tempo after the range left as it was;
        clips and automation keep their beat positions. */
    class Clipboard::TempoChanges  : public Clipboard::ContentType
    {
    public:
        struct CopiedTempo
        {
            double beat = 0.0;  ///< beats after the first whole beat of the copied range
            double bpm = 120.0;
            float curve = 0.0f;
        };

        /** Copies the tempo points of the range, with entries added at its nearest whole
            beats where no point starts exactly there. */
        TempoChanges (TempoSequence&, TimeRange);
        explicit TempoChanges (std::vector<CopiedTempo>);

        using ContentType::pasteIntoEdit;
        bool pasteIntoEdit (const PasteOptions&) const override;

        /** Fills the target range with the copied points (an empty range takes the
            copied length from its start). False when there is nothing to paste, or
            when the copy spans no whole beat and so cannot be fitted into a range. */
        bool applyToTempoSequence (TempoSequence&, TimeRange targetRange) const;

        const std::vector<CopiedTempo> changes;
    };

    //==============================================================================
    /** The points of one automation curve over a range, with points added at its ends.
        The views paste them into a parameter's curve; a paste into an edit as such
        does nothing. */
    class Clipboard::AutomationPoints  : public Clipboard::ContentType
    {
    public:
        AutomationPoints (const AutomationCurve&, TimeRange);

        using ContentType::pasteIntoEdit;
        bool pasteIntoEdit (const PasteOptions&) const override     { return false; }

        /** Times are seconds after the copied range's start. The views paste them with
            mergeAutomationPointsIntoCurve (points, valueRange, curve, range). */
        juce::Array<AutomationCurve::AutomationPoint> points;

        /** The copied curve's parameter range; 0 to 1 without a parameter. */
        juce::Range<float> valueRange;
    };

    //==============================================================================
    /** Time-signature points, each "startBeat" relative to the first copied point.
        Pasted at the whole beat nearest the paste time. */
    class Clipboard::TimeSigs  : public Clipboard::ContentType
    {
    public:
        explicit TimeSigs (const juce::Array<TimeSigSetting*>&);

        using ContentType::pasteIntoEdit;
        bool pasteIntoEdit (const PasteOptions&) const override;

        juce::Array<juce::ValueTree> timeSigs;
    };

    //==============================================================================
    /** Pitch (key) points, each "startBeat" relative to the first copied point.
        Pasted at the whole beat nearest the paste time. */
    class Clipboard::Pitches  : public Clipboard::ContentType
    {
    public:
        explicit Pitches (const juce::Array<PitchSetting*>&);

        using ContentType::pasteIntoEdit;
        bool pasteIntoEdit (const PasteOptions&) const override;

        juce::Array<juce::ValueTree> pitches;
    };
}
