#pragma once

#include "engine/model/tracks/ClipTrack.h"

namespace quellmark::engine
{
    /** The edit's lane of chord clips. */
    class ChordTrack  : public ClipTrack
    {
    public:
        ChordTrack (Edit&, const juce::ValueTree&);
        ~ChordTrack() override;

        juce::String getSelectableDescription() override        { return TRANS ("Chord Track"); }
        bool isChordTrack() const override                      { return true; }
        bool canContainPlugin (Plugin*) const override          { return false; }

        /** A warning to show when chord clips overlap by more than a hair, else empty. */
        juce::String getOverlapWarning() const;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordTrack)
    };
}
