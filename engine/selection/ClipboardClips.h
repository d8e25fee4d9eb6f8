#pragma once

#include "engine/model/automation/AutomationCurve.h"
#include "engine/selection/Clipboard.h"
#include "engine/selection/SelectableList.h"
#include "engine/utilities/Time.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace quellmark::engine
{
    class TempoSequence;
    class Track;
    struct TrackTimeSection;

    //==============================================================================
    /**
        Clips carried between places and edits: deep copies of their states with times
        relative to the start of the copy and, for clips that follow the tempo, in beats
        too, so that a paste at another tempo keeps their musical length.
    */
    class Clipboard::Clips  : public Clipboard::ContentType
    {
    public:
        struct CopiedClip
        {
            /** Its "start" relative to the start of the copy; "length" and "offset"
                those of the copied part. */
            juce::ValueTree state;
            /** Depth-first track position minus that of the first copied track. */
            int trackOffset = 0;
            /** When set, the beat fields decide the pasted position. */
            bool hasBeatPositions = false;
            double startBeat = 0.0, lengthInBeats = 0.0, offsetInBeats = 0.0;
        };

        struct CopiedAutomation
        {
            juce::String pluginName, paramID;
            int trackOffset = 0;
            juce::Range<float> valueRange { 0.0f, 1.0f };
            /** Times relative to the start of the copy. */
            juce::Array<AutomationCurve::AutomationPoint> points;
        };

        Clips() = default;
        ~Clips() override = default;

        /** Adds a state whose times are already relative (a clip dragged from elsewhere). */
        void appendClipState (const juce::ValueTree& clipState);

        /** Copies the parts inside the range (the whole edit when it is empty) of the
            selected clips, collections replaced by their clips. Leaves the content as it
            was when no clip overlaps the range. */
        void copyClipsInRange (const SelectableList&, TimeRange, bool withAutomation);

        /** Copies the points of every automated plugin parameter of the sections' tracks
            inside each section (cut to the range), with points added just inside the
            section's ends where the curve has none, so that a paste keeps the shape. */
        void copyAutomationInRange (const juce::Array<TrackTimeSection>&, TimeRange);

        /** Pastes the clips at the target time, each on the track as far from the target
            track as it was from the first copied track; marker, chord and arranger clips
            go to the edit's track of their kind. Copied automation goes into the curve of
            the same parameter of the first plugin of that name on the track as far from
            the target track, keeping its spacing. True when at least one clip was made. */
        bool pasteIntoEdit (const PasteOptions&) const override;

        /** Like the base, but goes on to the options form when no track was chosen. */
        bool pasteIntoEdit (Edit&, EditInsertPoint&, SelectionManager*) const override;

        /** Seconds from 0 to the latest copied clip end when pasted at 0. */
        double getCopiedLength (Edit&) const;

        /** Opens space of the copied length at the transport position on the chosen
            tracks (selected tracks, folders' audio tracks, selected clips' tracks, or every
            clip track) and pastes there. */
        bool pasteInsertingSpace (Edit&, EditInsertPoint&, SelectionManager*) const;

        std::vector<CopiedClip> clips;
        std::vector<CopiedAutomation> automation;

    private:
        void pasteAutomation (Track& firstTrack, TimePosition) const;

        JUCE_DECLARE_NON_COPYABLE (Clips)
    };

    /** Writes the pasted times of one clip state ("start", "length", "offset", without
        undo) and removes its "bpm" and "key". */
    void applyCopiedClipTimes (juce::ValueTree& state, const Clipboard::Clips::CopiedClip&,
                               TempoSequence&, TimePosition pasteTime);

    /** Merges points (values in copiedRange) into the target curve over the target range,
        rescaling values to the target's range. An empty target range becomes one that
        keeps the points' spacing from its start; otherwise the points are stretched to
        fill it. False when the points span no time. */
    bool mergeAutomationPointsIntoCurve (const juce::Array<AutomationCurve::AutomationPoint>& points,
                                         juce::Range<float> copiedRange,
                                         AutomationCurve& target, TimeRange& targetRange);
}
