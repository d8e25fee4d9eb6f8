#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "engine/model/edit/TempoSectionCursor.h"
#include "engine/model/edit/TempoSections.h"
#include "engine/model/edit/TempoSetting.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/model/edit/ValueTreeObjectList.h"
#include "engine/selection/Selectable.h"
#include "engine/utilities/Time.h"

#include <memory>
#include <vector>

namespace quellmark::engine
{
    class Edit;

    /**
        The edit's musical clock: its tempo and time-signature points (the TEMPO and
        TIMESIG children of its TEMPOSEQUENCE tree) and the tempo map built from them.

        Changes of the points rebuild the map asynchronously; every conversion runs a
        pending rebuild first, so readers always see a current map. The new map is
        swapped in under the audio-callback lock, so the audio callback may read
        getCurrentTempoMap() without a lock of its own.

        There is always at least one tempo point and one time-signature point, and the
        first of each starts at beat 0.
    */
    class TempoSequence  : public Selectable,
                           private juce::AsyncUpdater
    {
    public:
        explicit TempoSequence (Edit&);
        ~TempoSequence() override;

        Edit& edit;
        juce::ValueTree state;

        /** Takes the TEMPOSEQUENCE tree, makes its points, repairs missing or
            misordered ones (without undo) and builds the map at once. */
        void attachState (const juce::ValueTree&);

        juce::String getSelectableDescription() override;

        //==============================================================================
        int getNumTempos() const;
        TempoSetting* getTempo (int index) const;
        juce::Array<TempoSetting*> getTempos() const;

        int getNumTimeSigs() const;
        TimeSigSetting* getTimeSig (int index) const;
        juce::Array<TimeSigSetting*> getTimeSigs() const;

        int findTempoIndex (const TempoSetting&) const;
        int findTimeSigIndex (const TimeSigSetting&) const;

        /** The last point starting at or before the beat, else the first; null when
            there are none. */
        TempoSetting* getTempoAtBeat (BeatPosition) const;
        TimeSigSetting* getTimeSigAtBeat (BeatPosition) const;

        //==============================================================================
        /** Runs a pending rebuild of the map now. */
        void flushPendingUpdates();

        /** Rebuilds the map from the points at once. */
        void rebuildTempoMap();

        /** The map after any pending rebuild. Message thread. */
        const TempoSections& getTempoSections();

        /** The map as it is; the audio callback reads it under the audio-callback lock. */
        const TempoSections& getCurrentTempoMap() const noexcept     { return tempoMap; }

        juce::uint64 getHash();

        //==============================================================================
        TimePosition toTime (BeatPosition);
        BeatPosition toBeats (TimePosition);
        TimeRange toTimeRange (BeatRange);
        BeatRange toBeatRange (TimeRange);
        BeatPosition barsBeatsToBeats (BarBeatPosition);

        /** The tempo of the stretch in force (inside a ramp, its current step). */
        double getBpmAt (TimePosition);

        /** A cursor over the current map, at time 0. */
        TempoSectionCursor createSectionCursor();

        /** The tempo point in force at a time. */
        TempoSetting* getTempoAt (TimePosition);

        /** The time-signature point in force at a time, from the points' last known
            start times (no pending rebuild is run). */
        TimeSigSetting* getTimeSigAt (TimePosition) const;
        bool hasTripletsAt (TimePosition) const;

        /** The first tempo point starting at or after the time, else the number of points. */
        int firstTempoIndexFrom (TimePosition);

        /** The tempo points starting within the range (start included, end not). */
        int countTemposIn (TimeRange);

        //==============================================================================
        /** A new point at the whole beat nearest the time, with the tempo in force
            there and a curve of 1. */
        TempoSetting::Ptr insertTempo (TimePosition, juce::UndoManager*);

        /** A new point after the one in force at the beat. The values are stored as given. */
        TempoSetting::Ptr insertTempo (BeatPosition, double bpm, float curve, juce::UndoManager*);

        /** The time-signature point at the whole beat nearest the time: an existing
            one, or a new copy of the one in force there. */
        TimeSigSetting::Ptr addTimeSig (TimePosition, juce::UndoManager*);

        /** The first point is never removed. With remapEdit, clips, automation and the
            loop range keep their beat positions. */
        void removeTempo (int index, bool remapEdit);
        void removeTemposBetween (TimeRange, bool remapEdit);
        void removeTimeSigsInRange (TimeRange);

        /** Moves a point (never the first) by a number of beats, between its neighbours. */
        void shiftTempoPoint (int index, double deltaBeats, bool snapToBeat);
        void shiftTimeSigPoint (int index, double deltaBeats, bool snapToBeat);

        /** Removes the points within the range and moves the later ones back by its length. */
        void cutTimeRange (TimeRange);

        //==============================================================================
        /** The beat positions of everything in the edit that follows the tempo, taken
            before a tempo change and put back after it. */
        class EditPositionSnapshot
        {
        public:
            explicit EditPositionSnapshot (Edit&);

            /** Rebuilds the map and moves everything recorded back onto its beats. */
            void restore (Edit&);

        private:
            struct ClipBeats
            {
                juce::WeakReference<Selectable> clip;
                BeatPosition start, end, contentStart;
            };

            std::vector<ClipBeats> clips;
            BeatRange loopRange;
        };

        //==============================================================================
        /** The largest beat a tempo or time-signature point can be moved to. */
        static constexpr double maxPointBeat = 134217727.0;

        /** Repairs a number property of a loaded point, without undo: a value outside the
            range is limited to it, one that is not a number becomes the fallback, and a
            missing one stays missing. */
        static void limitLoadedValue (juce::ValueTree point, const juce::Identifier&,
                                      double lowest, double highest, double fallback);

        class TempoSettingList;
        class TimeSigList;

    private:
        std::unique_ptr<TempoSettingList> tempoPoints;
        std::unique_ptr<TimeSigList> timeSigPoints;
        TempoSections tempoMap;

        void handleAsyncUpdate() override;

        JUCE_DECLARE_WEAK_REFERENCEABLE (TempoSequence)
        JUCE_DECLARE_NON_COPYABLE (TempoSequence)
    };
}
