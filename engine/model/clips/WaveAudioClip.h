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

    protected:
        /** A missing time signature comes from the one at the clip's start, missing
            beats from the source's length at the tempo there. */
        void fillLoopInfoDefaults() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveAudioClip)
    };
}
