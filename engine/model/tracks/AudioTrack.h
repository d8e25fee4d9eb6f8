#pragma once

#include "engine/model/tracks/ClipTrack.h"

namespace quellmark::engine
{
    /** The edit's ordinary track, with audio and MIDI clips and a plugin chain; its
        state is a TRACK tree. */
    class AudioTrack  : public ClipTrack
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<AudioTrack>;

        AudioTrack (Edit&, const juce::ValueTree&);
        ~AudioTrack() override;

        juce::String getSelectableDescription() override;

        bool isAudioTrack() const override                      { return true; }
        bool canContainPlugin (Plugin*) const override          { return true; }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrack)
    };
}
