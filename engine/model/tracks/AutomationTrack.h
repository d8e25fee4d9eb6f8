#pragma once

#include "engine/model/tracks/Track.h"

namespace quellmark::engine
{
    /** A lane that shows one automation curve of its parent track. */
    class AutomationTrack  : public Track
    {
    public:
        AutomationTrack (Edit&, const juce::ValueTree&);
        ~AutomationTrack() override;

        /** The full name of the shown parameter, or empty when it shows none. */
        juce::String getName() const override;
        juce::String getSelectableDescription() override;

        bool isAutomationTrack() const override                 { return true; }
        bool canContainPlugin (Plugin*) const override          { return false; }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationTrack)
    };
}
