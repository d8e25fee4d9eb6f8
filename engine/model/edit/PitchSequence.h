#pragma once

#include "engine/model/edit/ValueTreeObjectList.h"
#include "engine/model/tracks/TrackItem.h"
#include "engine/utilities/Time.h"
#include "engine/utilities/ValueConverters.h"
#include "engine/utilities/ValueTreeAllEventListener.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace quellmark::engine
{
    class Edit;

    //==============================================================================
    /** One key point of the edit: from its beat on, this root note, scale and
        spelling of accidentals are in force. Mirrors a PITCH tree and lies on the
        edit's tempo track. */
    class PitchSetting  : public TrackItem,
                          private ValueTreeAllEventListener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<PitchSetting>;

        PitchSetting (Edit&, const juce::ValueTree&);
        ~PitchSetting() override;

        /** The note name of the key without octave ("C", "F#" or "Gb"); empty
            outside 0 .. 127. */
        juce::String getName() const override;
        Track* getTrack() const override;

        /** From this point's start time to the next point's, or one second for the last. */
        ClipPosition getPosition() const override;
        juce::String getSelectableDescription() override;

        /** Clamps to 0 .. 127. */
        void setPitch (int);

        /** Removes the point from its sequence, unless it is the only one left. */
        void removeFromEdit();

        juce::ValueTree state;

        juce::CachedValue<BeatPosition> startBeat;
        juce::CachedValue<int> pitch;               ///< MIDI note of the key; modulo 12 gives the tonic
        juce::CachedValue<bool> accidentalsSharp;   ///< notes are named with sharps, else flats
        juce::CachedValue<int> scale;               ///< a Scale::ScaleType

    private:
        void valueTreeChanged() override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchSetting)
    };

    //==============================================================================
    /** The edit's key over time: PITCH points under its PITCHSEQUENCE tree, sorted by
        start beat and never empty once initialised. Message thread only. */
    class PitchSequence
    {
    public:
        explicit PitchSequence (Edit&);
        ~PitchSequence();

        /** Binds to the edit's PITCHSEQUENCE tree (made when missing), adds a point
            with pitch 60 at beat 0 when there is none and sorts the points. */
        void initialise();

        /** Copies the other sequence's points into this one, without undo. */
        void copyFrom (const PitchSequence&);

        juce::Array<PitchSetting*> getPitches() const;
        int getNumPitches() const;
        int indexOfPitch (const PitchSetting*) const;

        /** The last point at or before the time (or beat), else the first; null when
            there are none. */
        PitchSetting* getPitchAt (TimePosition) const;
        PitchSetting* getPitchAtBeat (BeatPosition) const;

        /** Adds a point at the time, with the pitch in force there. */
        PitchSetting* insertPitch (TimePosition);

        /** Adds a point at the beat, right after the point in force there; a point
            already at that beat takes the pitch (when not negative) instead. A
            negative pitch copies the pitch in force. */
        PitchSetting* insertPitchAtBeat (BeatPosition, int pitch);

        /** Moves a point (never the first) by some beats, optionally to the nearest
            whole beat, and keeps the points sorted. */
        void movePitchStart (PitchSetting&, BeatDuration delta, bool snapToBeat);

        Edit& edit;
        juce::ValueTree state;

    private:
        class PitchList;
        std::unique_ptr<PitchList> list;

        void sortPoints();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchSequence)
    };
}
