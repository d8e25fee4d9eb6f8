#pragma once

#include "engine/model/tracks/Track.h"

namespace quellmark::engine
{
    /** The edit's master plugin chain shown as a track. */
    class MasterTrack  : public Track
    {
    public:
        MasterTrack (Edit&, const juce::ValueTree&);
        ~MasterTrack() override;

        juce::String getName() const override                   { return TRANS ("Master"); }
        juce::String getSelectableDescription() override        { return TRANS ("Master Track"); }

        void initialise() override;
        bool isMasterTrack() const override                     { return true; }
        bool canContainPlugin (Plugin*) const override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterTrack)
    };
}
