#include "engine/selection/ClipboardTempoAndPoints.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimecodeSnapType.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        double nearestWholeBeat (BeatPosition b)
        {
            return std::floor (b.inUnits() + 0.5);
        }

        BeatPosition beat (double b)
        {
            return BeatPosition::fromUnits (b);
        }

        // Copies of the points' states, their start beats made relative to the first.
        template <typename PointType>
        juce::Array<juce::ValueTree> copyRelativeToFirst (const juce::Array<PointType*>& points)
        {
            juce::Array<juce::ValueTree> copies;

            if (points.isEmpty())
                return copies;

            const auto first = points.getFirst()->startBeat.get();

            for (auto* p : points)
            {
                auto copy = p->state.createCopy();
                copy.setProperty (IDs::startBeat, (p->startBeat.get() - first).inUnits(), nullptr);
                copies.add (copy);
            }

            return copies;
        }

        // Inserts one new point for each stored state at the whole beat nearest the
        // paste time plus its relative beat, and gives it the stored properties.
        bool pastePoints (const juce::Array<juce::ValueTree>& states, const Clipboard::ContentType::PasteOptions& options,
                          const std::function<Selectable* (TimePosition, juce::ValueTree&)>& insertPoint)
        {
            if (states.isEmpty())
                return false;

            if (options.selectionManager != nullptr)
                options.selectionManager->deselectAll();

            auto& edit = options.edit;
            auto& sequence = edit.getTempoSequence();

            // Just below a half, so that a time exactly between two beats goes to the earlier one.
            const TimecodeSnapType oneBeat { TimecodeType::barsBeats, 9 };
            const auto pasteTime = oneBeat.roundTime (options.targetTime, sequence, 0.4999999999, false);
            const auto shift = sequence.toBeats (pasteTime).inUnits() - (double) states.getFirst()[IDs::startBeat];

            for (auto& stored : states)
            {
                const auto time = sequence.toTime (beat (shift + (double) stored[IDs::startBeat]));
                juce::ValueTree newState;

                if (auto* newPoint = insertPoint (time, newState))
                {
                    for (int i = 0; i < stored.getNumProperties(); ++i)
                    {
                        const auto name = stored.getPropertyName (i);

                        if (name != IDs::startBeat && name != IDs::id)
                            newState.setProperty (name, stored[name], &edit.getUndoManager());
                    }

                    if (options.selectionManager != nullptr)
                        options.selectionManager->select (newPoint, true);
                }
            }

            return true;
        }
    }

    //==============================================================================
    static std::vector<Clipboard::TempoChanges::CopiedTempo> copyTempoChanges (TempoSequence& sequence, TimeRange range)
    {
        std::vector<Clipboard::TempoChanges::CopiedTempo> changes;

        const auto beats = sequence.toBeatRange (range);
        const auto startBeat = nearestWholeBeat (beats.getStart());
        const auto endBeat = nearestWholeBeat (beats.getEnd());
        bool pointAtStart = false, pointAtEnd = false;

        for (auto* tempo : sequence.getTempos())
        {
            const auto b = tempo->startBeat.get().inUnits();
            pointAtStart = pointAtStart || b == startBeat;
            pointAtEnd = pointAtEnd || b == endBeat;

            if (range.containsInclusive (tempo->getStartTime()))
                changes.push_back ({ b - startBeat, tempo->bpm.get(), tempo->curve.get() });
        }

        auto entryAt = [&] (double b) -> Clipboard::TempoChanges::CopiedTempo
        {
            auto* inForce = sequence.getTempoAtBeat (beat (b));
            return { b - startBeat,
                     sequence.getBpmAt (sequence.toTime (beat (b))),
                     inForce != nullptr ? inForce->curve.get() : 0.0f };
        };

        if (! pointAtStart)
            changes.insert (changes.begin(), entryAt (startBeat));

        if (! pointAtEnd)
            changes.push_back (entryAt (endBeat));

        return changes;
    }

    Clipboard::TempoChanges::TempoChanges (TempoSequence& sequence, TimeRange range)
        : changes (copyTempoChanges (sequence, range))
    {
    }

    Clipboard::TempoChanges::TempoChanges (std::vector<CopiedTempo> c)
        : changes (std::move (c))
    {
    }

    bool Clipboard::TempoChanges::pasteIntoEdit (const PasteOptions& options) const
    {
        return applyToTempoSequence (options.edit.getTempoSequence(), { options.targetTime, options.targetTime });
    }

    bool Clipboard::TempoChanges::applyToTempoSequence (TempoSequence& sequence, TimeRange targetRange) const
    {
        if (changes.empty())
            return false;

        const auto span = changes.back().beat;

        // A copy that spans no whole beat has no length to scale into the range.
        if (span <= 0.0)
            return false;

        auto& edit = sequence.edit;
        auto* um = &edit.getUndoManager();
        TempoSequence::EditPositionSnapshot positions (edit);

        if (targetRange.isEmpty())
        {
            const auto end = sequence.toTime (sequence.toBeats (targetRange.getStart()) + BeatDuration::fromUnits (span));
            targetRange = TimeRange::between (juce::jmin (targetRange.getStart(), end), end);
        }

        const auto first = nearestWholeBeat (sequence.toBeats (targetRange.getStart()));
        const auto last = nearestWholeBeat (sequence.toBeats (targetRange.getEnd()));
        const auto oldBpm = sequence.getBpmAt (sequence.toTime (beat (last)));

        sequence.removeTemposBetween ({ sequence.toTime (beat (first)), sequence.toTime (beat (last)) }, false);
        sequence.insertTempo (sequence.toTime (beat (first)), um);

        for (auto& change : changes)
        {
            // std::nearbyint rounds halves to the even beat.
            const auto b = std::nearbyint (change.beat / span * (last - first) + first);
            sequence.insertTempo (beat (b), change.bpm, change.curve, um);
        }

        sequence.insertTempo (sequence.toTime (beat (last)), um);
        sequence.insertTempo (beat (last), oldBpm, 1.0f, um);

        for (int i = sequence.getNumTempos(); --i > 0;)
        {
            auto* tempo = sequence.getTempo (i);
            auto* previous = sequence.getTempo (i - 1);
            const auto b = tempo->startBeat.get().inUnits();

            if (b >= first && b <= last
                 && tempo->startBeat.get() == previous->startBeat.get()
                 && tempo->bpm.get() == previous->bpm.get())
                sequence.removeTempo (i, false);
        }

        positions.restore (edit);
        return true;
    }

    //==============================================================================
    Clipboard::AutomationPoints::AutomationPoints (const AutomationCurve& curve, TimeRange range)
        : valueRange (curve.getValueRange())
    {
        bool pointAtStart = false, pointAtEnd = false;

        for (int i = 0; i < curve.getNumPoints(); ++i)
        {
            const auto p = curve.getPoint (i);
            pointAtStart = pointAtStart || p.time == range.getStart();
            pointAtEnd = pointAtEnd || p.time == range.getEnd();

            if (range.containsInclusive (p.time))
                points.add ({ TimePosition() + (p.time - range.getStart()), p.value, p.curve });
        }

        if (! pointAtStart)
            points.insert (0, { TimePosition(), curve.getValueAt (range.getStart()), 0.0f });

        if (! pointAtEnd)
            points.add ({ TimePosition() + range.getLength(), curve.getValueAt (range.getEnd()), 0.0f });
    }

    //==============================================================================
    Clipboard::TimeSigs::TimeSigs (const juce::Array<TimeSigSetting*>& selected)
        : timeSigs (copyRelativeToFirst (selected))
    {
    }

    bool Clipboard::TimeSigs::pasteIntoEdit (const PasteOptions& options) const
    {
        auto& edit = options.edit;

        return pastePoints (timeSigs, options, [&edit] (TimePosition time, juce::ValueTree& newState) -> Selectable*
        {
            auto sig = edit.getTempoSequence().addTimeSig (time, &edit.getUndoManager());

            if (sig == nullptr)
                return nullptr;

            newState = sig->state;
            return sig.get();
        });
    }

    //==============================================================================
    Clipboard::Pitches::Pitches (const juce::Array<PitchSetting*>& selected)
        : pitches (copyRelativeToFirst (selected))
    {
    }

    bool Clipboard::Pitches::pasteIntoEdit (const PasteOptions& options) const
    {
        auto& edit = options.edit;

        return pastePoints (pitches, options, [&edit] (TimePosition time, juce::ValueTree& newState) -> Selectable*
        {
            auto* pitch = edit.getPitchSequence().insertPitch (time);

            if (pitch == nullptr)
                return nullptr;

            newState = pitch->state;
            return pitch;
        });
    }
}
