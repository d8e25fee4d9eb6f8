#pragma once

#include "engine/model/tracks/ClipTrack.h"

namespace quellmark::engine
{
    /** The edit's lane of arranger clips, which mark its sections. */
    class ArrangerTrack  : public ClipTrack
    {
    public:
        ArrangerTrack (Edit&, const juce::ValueTree&);
        ~ArrangerTrack() override;

        juce::String getName() const override                   { return TRANS ("Arranger"); }
        juce::String getSelectableDescription() override        { return getName(); }

        bool isArrangerTrack() const override                   { return true; }
        bool canContainPlugin (Plugin*) const override          { return false; }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangerTrack)
    };
}
