#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace quellmark::engine
{
    class ARAClipPlayer;

    /** Holds the ARA player of one audio clip that is left to Melodyne, and tells its
        listeners when the plugin changed what the clip plays. */
    class MelodyneFileReader  : public juce::ReferenceCountedObject,
                                public juce::ChangeBroadcaster
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<MelodyneFileReader>;

        MelodyneFileReader();
        ~MelodyneFileReader() override;

        /** Null when the clip's ARA set-up failed. */
        ARAClipPlayer* getPlayer() const noexcept                   { return player.get(); }
        void setPlayer (std::unique_ptr<ARAClipPlayer>);

    private:
        std::unique_ptr<ARAClipPlayer> player;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MelodyneFileReader)
    };
}
