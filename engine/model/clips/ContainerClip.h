#pragma once

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipOwner.h"

namespace quellmark::engine
{
    /** A clip that holds other clips in its own clip list (its CLIPLIST child). */
    class ContainerClip  : public AudioClipBase,
                           public ClipOwner
    {
    public:
        ContainerClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~ContainerClip() override;

        void initialise() override;
        juce::String getSelectableDescription() override;

        //==============================================================================
        juce::ValueTree& getClipOwnerState() override           { return clipListState; }
        Selectable* getClipOwnerSelectable() override           { return this; }
        Edit& getClipOwnerEdit() override                       { return edit; }

        void clipCreated (Clip&) override                       {}
        void clipAddedOrRemoved() override                      {}
        void clipOrderChanged() override                        {}
        void clipPositionChanged() override                     {}

    private:
        juce::ValueTree clipListState;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContainerClip)
    };
}
