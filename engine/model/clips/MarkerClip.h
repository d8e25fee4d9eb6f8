#pragma once

#include "engine/model/clips/Clip.h"

namespace quellmark::engine
{
    /** A named, numbered marker on the marker track. */
    class MarkerClip  : public Clip
    {
    public:
        MarkerClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~MarkerClip() override;

        /** Gives the marker the first free number when it has none yet. */
        void initialise() override;

        bool isMidi() const override                    { return false; }
        bool canBeAddedTo (ClipOwner&) override;
        bool isMuted() const override                   { return false; }

        /** With the default colour, red for a marker fixed in time and orange for one
            that follows the beats; otherwise the stored colour. */
        juce::Colour getColour() const override;
        juce::Colour getDefaultColour() const override;
        juce::String getSelectableDescription() override;

        int getMarkerID() const                         { return markerID.get(); }

        /** Changes the number; a name made from the old number follows it. */
        void setMarkerID (int newID);

    private:
        juce::CachedValue<int> markerID;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerClip)
    };
}
