#pragma once

#include "engine/model/clips/AudioClipBase.h"

namespace quellmark::engine
{
    /** A clip that plays an audio file. */
    class WaveAudioClip  : public AudioClipBase
    {
    public:
        WaveAudioClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~WaveAudioClip() override;

        /** The application may search for a wave clip's missing source file. */
        bool canSearchForMissingSource() const override     { return true; }

        juce::String getSelectableDescription() override;

        /** Whether the clip's TAKES holds at least one take. */
        bool hasAnyTakes() const override                   { return state.getChildWithName (IDs::TAKES).getNumChildren() > 0; }

        /** The source's hash combined with what the clip changes of it (reversing,
            warping), so that each version gets its own render file. */
        juce::int64 getContentHash() const override;

        /** A reversed or warped clip plays a rendered copy of its source (not while
            Melodyne stretches it, and only when the source can be read). */
        bool wantsRenderedSource() const override;

        /** The shared job that reverses or warps the source into the file. */
        RenderManager::Job::Ptr createSourceRenderJob (const AudioFile&) override;

        juce::String getRenderStatusText() override;

        /** The parsed "source" of every take that has one, in take order. */
        juce::Array<ProjectItemID> listTakeItems() const override;

        /** Plays the newly named source, or its rendered copy when the clip needs one. */
        void sourceMediaChanged() override;

    protected:
        /** A missing time signature comes from the one at the clip's start, missing
            beats from the source's length at the tempo there. */
        void fillLoopInfoDefaults() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveAudioClip)
    };
}
