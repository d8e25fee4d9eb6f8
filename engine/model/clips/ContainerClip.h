#pragma once

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipOwner.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        An audio clip that holds other audio clips (in its CLIPLIST child) and plays
        their mix as its content: its start, length and offset place the mix, its loop
        range repeats part of it, and its fades and plugins apply to it.

        Children are placed in the container's own time, measured from its content
        start (start minus offset). Containers may hold containers.
    */
    class ContainerClip  : public AudioClipBase,
                           public ClipOwner
    {
    public:
        ContainerClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~ContainerClip() override;

        void initialise() override;
        void flushStateToValueTree() override;
        void tempoOrPitchChanged() override;
        bool isMidi() const override;

        /** Unlike other audio clips, the range isn't limited to the loop's beats: the
            content is the children's mix, not one source file. */
        void setLoopRangeBeats (BeatRange) override;

        /** Replaces the clip list with copies of the other container's children, which
            get new ids, so that the copy's clips never share an id with the original's. */
        void copyPropertiesFrom (Clip&) override;

        /** The loop range's length, or the latest end of a child when that is later. */
        TimeDuration getSourceLength() const override;
        juce::File getOriginalFile() const override             { return {}; }

        /** Combines the children's hashes in clip-list order; 0 without audio children. */
        juce::int64 getContentHash() const override;

        bool playsFile (const AudioFile&) override;

        juce::String getSelectableDescription() override;

        //==============================================================================
        juce::ValueTree& getClipOwnerState() override           { return clipListState; }
        Selectable* getClipOwnerSelectable() override           { return this; }
        Edit& getClipOwnerEdit() override                       { return edit; }

        void clipCreated (Clip&) override                       {}
        void clipAddedOrRemoved() override                      {}
        void clipOrderChanged() override                        {}
        void clipPositionChanged() override                     {}

    protected:
        /** Missing time signature and beats come from the host edit at the clip's start. */
        void fillLoopInfoDefaults() override;

    private:
        juce::ValueTree clipListState;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContainerClip)
    };
}
