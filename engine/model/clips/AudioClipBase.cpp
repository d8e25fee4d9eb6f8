#include "engine/model/clips/AudioClipBase.h"

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/ContainerClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/Identifiers.h"
#include "engine/utilities/RunOnMessageThread.h"

namespace quellmark::engine
{
    AudioClipBase::AudioClipBase (const juce::ValueTree& v, EditItemID id, Type t, ClipOwner& owner)
        : Clip (v, owner, id, t),
          loopInfo (owner.getClipOwnerEdit().engine,
                    state.getOrCreateChildWithName (IDs::LOOPINFO, nullptr),
                    &owner.getClipOwnerEdit().getUndoManager())
    {
        auto* um = &edit.getUndoManager();
        level.dbGain.referTo (state, IDs::gain, um);
        level.pan.referTo (state, IDs::pan, um);
        level.mute.referTo (state, IDs::mute, um);
        autoTempo.referTo (state, IDs::autoTempo, um);
        fadeIn.referTo (state, IDs::fadeIn, um);
        fadeOut.referTo (state, IDs::fadeOut, um);
    }

    AudioClipBase::~AudioClipBase()
    {
        notifyListenersOfDeletion();
    }

    void AudioClipBase::initialise()
    {
        Clip::initialise();
        sourceMediaChanged();

        if (! edit.getUndoManager().isPerformingUndoRedo())
            runOnMessageThreadAndWait ([this] { fillLoopInfoDefaults(); });
    }

    bool AudioClipBase::canBeAddedTo (ClipOwner& owner)
    {
        if (dynamic_cast<ContainerClip*> (&owner) != nullptr)
            return true;

        auto* t = dynamic_cast<Track*> (&owner);
        return t != nullptr && t->isAudioTrack();
    }

    juce::Colour AudioClipBase::getDefaultColour() const
    {
        return juce::Colours::red;
    }

    bool AudioClipBase::setFadeIn (TimeDuration newIn)      { return setFades (newIn, fadeOut.get()); }
    bool AudioClipBase::setFadeOut (TimeDuration newOut)    { return setFades (fadeIn.get(), newOut); }

    bool AudioClipBase::setFades (TimeDuration newIn, TimeDuration newOut)
    {
        const auto length = getPosition().getLength();
        newIn = juce::jlimit (TimeDuration(), length, newIn);
        newOut = juce::jlimit (TimeDuration(), length, newOut);

        const auto total = newIn + newOut;

        if (total > length && total > TimeDuration())
        {
            const auto scale = length / total;
            newIn = newIn * scale;
            newOut = newOut * scale;
        }

        if (newIn == fadeIn.get() && newOut == fadeOut.get())
            return false;

        fadeIn = newIn;
        fadeOut = newOut;
        return true;
    }

    void AudioClipBase::applyEdgeFades()
    {
        const auto minimum = TimeDuration::fromUnits (0.005);
        setFades (juce::jmax (minimum, fadeIn.get()), juce::jmax (minimum, fadeOut.get()));
    }
}
