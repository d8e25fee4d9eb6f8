#pragma once

#include "engine/utilities/Time.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class Edit;

    /** A quantise setting kept in a QUANTISATION tree: a grid picked from a fixed table
        of beat fractions, how far positions move towards it, and whether note-offs are
        quantised too.

        A copy shares the tree of the object it was copied from, so a change of grid
        through one is seen by both.
    */
    class QuantisationType  : private juce::ValueTree::Listener
    {
    public:
        /** A new, parentless QUANTISATION tree of its own (quantising off). */
        QuantisationType();

        /** Uses the given QUANTISATION tree as it is. */
        QuantisationType (const juce::ValueTree&, juce::UndoManager*);

        /** Shares the other's tree; changes made through the copy are not undoable. */
        QuantisationType (const QuantisationType&);
        QuantisationType& operator= (const QuantisationType&);

        ~QuantisationType() override;

        /** False while the grid is "(none)". */
        bool isEnabled() const noexcept                 { return typeIndex != 0; }

        /** The name of the chosen grid in the table, translated if asked. */
        juce::String getTypeName (bool translated) const;

        /** The names of all grids, in table order, translated if asked. */
        static juce::StringArray getQuantiseTypeNames (bool translated);

        /** The beat moved towards the grid point floor (beat / step + adjustment) * step:
            0.5 rounds to the nearest point, 0 down, just below 1 up. An amount above 1
            overshoots the grid point. */
        BeatPosition roundBeatToGrid (BeatPosition, double adjustment) const;

        /** As roundBeatToGrid, for a time of the edit, through its tempo sequence;
            an amount of 1 or more snaps onto the grid point. */
        TimePosition roundTime (TimePosition, double adjustment, Edit&) const;

        /** Quantises recorded MIDI in place. The sequence's times are seconds relative
            to the given start; note-on/off pairs must already be matched. */
        void applyToSequence (juce::MidiMessageSequence&, Edit&, TimePosition start) const;

        juce::ValueTree state;
        juce::CachedValue<juce::String> typeName;
        juce::CachedValue<float> amount;
        juce::CachedValue<bool> quantiseNoteOffs;

    private:
        int typeIndex = 0;
        double fractionOfBeat = 0.0;

        void attachToState (juce::UndoManager*);
        void updateTypeIndex();
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        JUCE_LEAK_DETECTOR (QuantisationType)
    };
}
