#pragma once

#include "engine/model/clips/Clip.h"
#include "engine/audio_files/LoopInfo.h"
#include "engine/model/clips/ClipLevel.h"

namespace quellmark::engine
{
    /** The base of the clips that play audio: wave, edit and container clips. */
    class AudioClipBase  : public Clip
    {
    public:
        AudioClipBase (const juce::ValueTree&, EditItemID, Type, ClipOwner&);
        ~AudioClipBase() override;

        /** Also completes the loop information (on the message thread) unless an undo
            or redo is bringing the clip back. */
        void initialise() override;

        bool isMidi() const override                    { return false; }
        bool canBeAddedTo (ClipOwner&) override;
        bool isMuted() const override                   { return level.mute.get(); }
        void setMuted (bool m) override                 { level.mute = m; }
        juce::Colour getDefaultColour() const override;

        bool getAutoTempo() const                       { return autoTempo.get(); }

        TimeDuration getFadeIn() const                  { return fadeIn.get(); }
        TimeDuration getFadeOut() const                 { return fadeOut.get(); }

        /** Kept within the clip; when both fades together are longer than the clip they
            are scaled down to fit. Returns whether anything changed. */
        bool setFadeIn (TimeDuration);
        bool setFadeOut (TimeDuration);

        /** Lengthens each fade to at least 5 ms, so the clip's edges don't click. */
        void applyEdgeFades();

        /** Gain, pan and mute, shared with playback. */
        ClipLevel level;

        /** The loop metadata of the clip's source, in the state's LOOPINFO child. */
        LoopInfo loopInfo;

    protected:
        /** Fills in what the loop information lacks; run once the clip is initialised. */
        virtual void fillLoopInfoDefaults() {}

        juce::CachedValue<bool> autoTempo;
        juce::CachedValue<TimeDuration> fadeIn, fadeOut;

    private:
        bool setFades (TimeDuration newIn, TimeDuration newOut);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioClipBase)
    };
}
