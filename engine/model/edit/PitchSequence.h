#pragma once

#include "engine/model/edit/ValueTreeObjectList.h"
#include "engine/utilities/Time.h"
#include "engine/utilities/ValueConverters.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace quellmark::engine
{
    class Edit;

    //==============================================================================
    /** One key point of the edit: from its beat on, this root note, scale and
        spelling of accidentals are in force. Mirrors a PITCH tree. */
    class PitchSetting  : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<PitchSetting>;

        PitchSetting (Edit&, const juce::ValueTree&);

        /** Clamps to 0 .. 127. */
        void setPitch (int);

        Edit& edit;
        juce::ValueTree state;

        juce::CachedValue<BeatPosition> startBeat;
        juce::CachedValue<int> pitch;               ///< MIDI note of the key; modulo 12 gives the tonic
        juce::CachedValue<bool> accidentalsSharp;   ///< notes are named with sharps, else flats
        juce::CachedValue<int> scale;               ///< a Scale::ScaleType

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchSetting)
    };

    //==============================================================================
    /** The edit's key over time: PITCH points under its PITCHSEQUENCE tree, never
        empty once initialised. Message thread only. */
    class PitchSequence
    {
    public:
        explicit PitchSequence (Edit&);
        ~PitchSequence();

        /** Binds to the edit's PITCHSEQUENCE tree (made when missing) and adds a point
            with pitch 60 at beat 0 when there is none. */
        void initialise();

        juce::Array<PitchSetting*> getPitches() const;

        /** The last point at or before the time (or beat), else the first; null when
            there are none. */
        PitchSetting* getPitchAt (TimePosition) const;
        PitchSetting* getPitchAtBeat (BeatPosition) const;

        /** Adds a point at the beat, right after the point in force there; a point
            already at that beat takes the pitch (when not negative) instead. */
        PitchSetting* insertPitchAtBeat (BeatPosition, int pitch);

        Edit& edit;
        juce::ValueTree state;

    private:
        class PitchList;
        std::unique_ptr<PitchList> list;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchSequence)
    };
}
