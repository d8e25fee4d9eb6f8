#pragma once

#include "engine/model/tracks/Track.h"

namespace quellmark::engine
{
    /** A track that holds other tracks: its state holds their states as children. */
    class FolderTrack  : public Track
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<FolderTrack>;

        FolderTrack (Edit&, const juce::ValueTree&);
        ~FolderTrack() override;

        bool isFolderTrack() const override                     { return true; }
        bool canContainPlugin (Plugin*) const override;
        juce::String getSelectableDescription() override;

        /** Marks the collection clips of this folder and of every enclosing folder for
            regrouping. */
        void setDirtyClips();

        /** Set while the collection clips must be regrouped. */
        bool dirtyClips = true;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderTrack)
    };
}
