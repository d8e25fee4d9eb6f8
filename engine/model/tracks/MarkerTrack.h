#pragma once

#include "engine/model/tracks/ClipTrack.h"

namespace quellmark::engine
{
    /** The edit's lane of marker clips. */
    class MarkerTrack  : public ClipTrack
    {
    public:
        MarkerTrack (Edit&, const juce::ValueTree&);
        ~MarkerTrack() override;

        juce::String getName() const override                   { return TRANS ("Marker"); }
        juce::String getSelectableDescription() override        { return getName(); }

        bool isMarkerTrack() const override                     { return true; }
        bool canContainPlugin (Plugin*) const override          { return false; }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerTrack)
    };
}
