#pragma once

#include "engine/model/tracks/Track.h"

namespace quellmark::engine
{
    /** The global lane of the edit's time signatures and pitches. */
    class TempoTrack  : public Track
    {
    public:
        TempoTrack (Edit&, const juce::ValueTree&);
        ~TempoTrack() override;

        juce::String getName() const override                   { return TRANS ("Tempo"); }
        juce::String getSelectableDescription() override        { return TRANS ("Global Track"); }

        bool isTempoTrack() const override                      { return true; }
        bool canContainPlugin (Plugin*) const override          { return false; }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoTrack)
    };
}
