#include "engine/model/clips/AudioClipBase.h"

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/ContainerClip.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/clips/WarpTimeManagerRegistry.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/audio_files/AudioFile.h"
#include "engine/utilities/Engine.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "engine/utilities/RunOnMessageThread.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/midi/MidiUtilities.h"
#include "engine/midi/PatternGenerator.h"
#include "engine/plugins/PluginList.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/plugins/ARA/MelodyneFileReader.h"
#include "engine/model/clips/AudioSegmentList.h"

namespace quellmark::engine
{
    AudioClipBase::AudioClipBase (const juce::ValueTree& v, EditItemID id, Type t, ClipOwner& owner)
        : Clip (v, owner, id, t),
          loopInfo (owner.getClipOwnerEdit().engine,
                    state.getOrCreateChildWithName (IDs::LOOPINFO, nullptr),
                    &owner.getClipOwnerEdit().getUndoManager()),
          lastProxy (owner.getClipOwnerEdit().engine)
    {
        auto* um = &edit.getUndoManager();
        level.dbGain.referTo (state, IDs::gain, um);
        level.pan.referTo (state, IDs::pan, um);
        level.mute.referTo (state, IDs::mute, um);
        autoTempo.referTo (state, IDs::autoTempo, um);
        fadeIn.referTo (state, IDs::fadeIn, um);
        fadeOut.referTo (state, IDs::fadeOut, um);
        proxyAllowed.referTo (state, IDs::proxyAllowed, um, true);
        isReversed.referTo (state, IDs::isReversed, um);
        warpTime.referTo (state, IDs::warpTime, um);
        loopStartBeats.referTo (state, IDs::loopStartBeats, um);
        loopLengthBeats.referTo (state, IDs::loopLengthBeats, um);
        loopStart.referTo (state, IDs::loopStart, um);
        loopLength.referTo (state, IDs::loopLength, um);

        // An empty text would leave the clip silent in no obvious way, so it means stereo.
        channels.referTo (state, IDs::channels, um, "L R");

        if (channels.get().isEmpty())
            channels.setValue ("L R", nullptr);

        fadeInType.referTo (state, IDs::fadeInType, um, 1);
        fadeOutType.referTo (state, IDs::fadeOutType, um, 1);
        autoCrossfade.referTo (state, IDs::autoCrossfade, um, false);
        fadeInBehaviour.referTo (state, IDs::fadeInBehaviour, um, 0);
        fadeOutBehaviour.referTo (state, IDs::fadeOutBehaviour, um, 0);
        resamplingQuality.referTo (state, IDs::resamplingQuality, um, ResamplingQuality::lagrange);
        transpose.referTo (state, IDs::transpose, um, 0);
        pitchChange.referTo (state, IDs::pitchChange, um, 0.0f);
        beatSensitivity.referTo (state, IDs::beatSensitivity, um, 0.5f);
        elastiqueMode.referTo (state, IDs::elastiqueMode, um, 0);
        elastiqueOptions.referTo (state, IDs::elastiqueOptions, um);
        autoPitch.referTo (state, IDs::autoPitch, um, false);
        autoPitchMode.referTo (state, IDs::autoPitchMode, um, 0);
        autoDetectBeats.referTo (state, IDs::autoDetectBeats, um, false);

        // Older files kept the mode behind a separate switch.
        if (state.hasProperty (IDs::timeStretch) && static_cast<bool> (state[IDs::timeStretch]))
            elastiqueMode.setValue (static_cast<int> (state[IDs::stretchMode]), nullptr);

        if (const auto mode = getSupportedStretchMode (elastiqueMode.get()); mode != elastiqueMode.get())
            elastiqueMode.setValue (mode, nullptr);

        if (const float pan = level.pan.get(); pan != juce::jlimit (-1.0f, 1.0f, pan))
            level.pan.setValue (juce::jlimit (-1.0f, 1.0f, pan), nullptr);

        // Whether the clip-effects lane is open is a view setting, not an edit.
        effectsVisible.referTo (state, IDs::effectsVisible, nullptr, false);
        activeChannels = channelSetFromText (channels.get());

        pluginList = std::make_unique<PluginList> (edit);
        pluginList->setTrackAndClip (dynamic_cast<Track*> (&owner), this);
        pluginList->initialise (state);

        if (auto generatorState = state.getChildWithName (IDs::PATTERNGENERATOR); generatorState.isValid())
            patternGenerator = std::make_unique<PatternGenerator> (*this, generatorState);

        if (auto effectsState = state.getChildWithName (IDs::EFFECTS); effectsState.isValid() && allowsClipEffects())
            clipEffects = std::make_unique<ClipEffects> (effectsState, *this);

        shrinkFadesToFit();

        asyncFunctionCaller.addFunction (0, [this] { updateAutoCrossfades (false); });
        asyncFunctionCaller.addFunction (1, [this] { updateAutoCrossfades (true); });
    }

    AudioClipBase::~AudioClipBase()
    {
        // The list may hold chord progression items of the pattern generator reset below.
        dropCachedSegmentList();
        notifyListenersOfDeletion();
        stopTimer();
        releaseRenderJob();

        if (pluginList != nullptr)
            pluginList->releaseObjects();

        pluginList.reset();
        patternGenerator.reset();
        clipEffects.reset();
    }

    void AudioClipBase::initialise()
    {
        Clip::initialise();
        sourceMediaChanged();
        stopTimer();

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

    juce::File AudioClipBase::getOriginalSourceFile() const
    {
        return edit.resolvePath (sourceFileReference.get());
    }

    AudioFileInfo AudioClipBase::getSourceFileInfo() const
    {
        return AudioFile (edit.engine, getOriginalSourceFile()).getInfo();
    }

    double AudioClipBase::getSourceSeconds() const
    {
        const auto info = getSourceFileInfo();
        return info.sampleRate > 0.0 ? (double) info.lengthInSamples / info.sampleRate : 0.0;
    }

    WarpTimeManager::Ptr AudioClipBase::getWarpTimeManager()
    {
        if (warpTimeManager == nullptr)
        {
            auto& registry = edit.engine.getWarpTimeManagerRegistry();

            {
                const juce::ScopedLock sl (registry.getLock());

                for (auto* m : registry.getManagers())
                    if (m->getClip() == this)
                        warpTimeManager = m;
            }

            if (warpTimeManager == nullptr && dynamic_cast<WaveAudioClip*> (this) != nullptr)
                warpTimeManager = new WarpTimeManager (*this);
        }

        return warpTimeManager;
    }

    //==============================================================================
    void AudioClipBase::copyPropertiesFrom (Clip& other)
    {
        auto* otherAudio = dynamic_cast<AudioClipBase*> (&other);

        if (otherAudio == nullptr)
            return;

        const bool wasLooping = isLooping();

        Clip::copyPropertiesFrom (other);

        for (auto& id : { IDs::gain, IDs::pan, IDs::mute, IDs::channels, IDs::fadeIn, IDs::fadeOut,
                          IDs::fadeInType, IDs::fadeOutType, IDs::autoCrossfade, IDs::fadeInBehaviour,
                          IDs::fadeOutBehaviour, IDs::loopStart, IDs::loopLength, IDs::loopStartBeats,
                          IDs::loopLengthBeats, IDs::transpose, IDs::pitchChange, IDs::beatSensitivity,
                          IDs::elastiqueMode, IDs::elastiqueOptions, IDs::autoPitch, IDs::autoPitchMode,
                          IDs::autoTempo, IDs::isReversed, IDs::autoDetectBeats, IDs::warpTime,
                          IDs::proxyAllowed, IDs::resamplingQuality })
        {
            if (other.state.hasProperty (id))
                state.setProperty (id, other.state[id], nullptr);
            else
                state.removeProperty (id, nullptr);
        }

        // Copied in place, so the loop info stays bound to this clip's child.
        auto loopInfoState = state.getOrCreateChildWithName (IDs::LOOPINFO, nullptr);
        loopInfoState.copyPropertiesAndChildrenFrom (otherAudio->state.getChildWithName (IDs::LOOPINFO), nullptr);

        if (wasLooping && loopLengthBeats.get() <= BeatDuration() && loopLength.get() <= TimeDuration())
            disableLooping();

        TrackItem::changed();
    }

    TimeDuration AudioClipBase::getSourceLength() const
    {
        return TimeDuration::fromUnits (getPlayedAudioFile().getLength());
    }

    AudioFile AudioClipBase::getPlayedAudioFile() const
    {
        return AudioFile (edit.engine, getCurrentSourceFile());
    }

    bool AudioClipBase::playsFile (const AudioFile& af)
    {
        if (af.isNull())
            return false;

        if (getPlayedAudioFile() == af || getPlaybackProxyFile() == af)
            return true;

        if (clipEffects != nullptr)
            for (auto* effect : clipEffects->objects)
                if (effect->getOutputFile() == af)
                    return true;

        return false;
    }

    //==============================================================================
    void AudioClipBase::changed()
    {
        dropCachedSegmentList();
        Clip::changed();
        startProxyCheck();
    }

    void AudioClipBase::startProxyCheck()
    {
        // One check 600 ms after the last of a burst of changes.
        if (proxyAllowed.get() && ! edit.hasRole (Edit::roleNoClipEffectRenders))
            startTimer (600);
    }

    void AudioClipBase::sourceMediaChanged()
    {
        dropCachedSegmentList();
        Clip::sourceMediaChanged();
        startProxyCheck();
    }

    void AudioClipBase::tempoOrPitchChanged()
    {
        dropCachedSegmentList();
        startProxyCheck();
    }

    void AudioClipBase::setParent (ClipOwner* newParent)
    {
        Clip::setParent (newParent);

        if (pluginList != nullptr)
            pluginList->setTrackAndClip (nullptr, this);
    }

    Plugin::Array AudioClipBase::getAllPlugins()
    {
        return pluginList != nullptr ? pluginList->getPlugins() : Plugin::Array();
    }

    void AudioClipBase::sendMirrorUpdateToAllPlugins (Plugin& changedPlugin) const
    {
        if (pluginList != nullptr)
            for (auto* p : pluginList->getPlugins())
                p->updateFromMirroredPlugin (changedPlugin);
    }

    PatternGenerator* AudioClipBase::getPatternGenerator()
    {
        if (! state.getChildWithName (IDs::PATTERNGENERATOR).isValid())
            state.addChild (juce::ValueTree (IDs::PATTERNGENERATOR), -1, &edit.getUndoManager());

        return patternGenerator.get();
    }

    //==============================================================================
    void AudioClipBase::setGainDecibels (float db)
    {
        level.dbGain = juce::jlimit (-100.0f, 24.0f, db);
    }

    void AudioClipBase::setPanPosition (float p)
    {
        if (std::abs (p) < 0.01f)
            p = 0.0f;

        level.pan = juce::jlimit (-1.0f, 1.0f, p);
    }

    void AudioClipBase::setResampling (ResamplingQuality q)
    {
        resamplingQuality = q;
    }

    juce::AudioChannelSet AudioClipBase::channelSetFromText (const juce::String& text)
    {
        juce::AudioChannelSet set;

        if (text.isEmpty())
            return set;

        if (text == "r")
        {
            set.addChannel (juce::AudioChannelSet::right);
            return set;
        }

        if (text == "l")
        {
            set.addChannel (juce::AudioChannelSet::left);
            return set;
        }

        for (auto& word : juce::StringArray::fromTokens (text, " \t\r\n", {}))
        {
            const auto type = juce::AudioChannelSet::getChannelTypeFromAbbreviation (word);

            if (type != juce::AudioChannelSet::unknown)
                set.addChannel (type);
        }

        return set;
    }

    bool AudioClipBase::isLeftChannelOn() const
    {
        return activeChannels.size() == 0 || activeChannels.getChannelIndexForType (juce::AudioChannelSet::left) >= 0;
    }

    bool AudioClipBase::isRightChannelOn() const
    {
        return activeChannels.size() == 0 || activeChannels.getChannelIndexForType (juce::AudioChannelSet::right) >= 0;
    }

    void AudioClipBase::setLeftChannelOn (bool b)     { setChannelOn (juce::AudioChannelSet::left, b); }
    void AudioClipBase::setRightChannelOn (bool b)    { setChannelOn (juce::AudioChannelSet::right, b); }

    void AudioClipBase::setChannelOn (juce::AudioChannelSet::ChannelType channel, bool shouldBeOn)
    {
        const bool isOn = channel == juce::AudioChannelSet::left ? isLeftChannelOn() : isRightChannelOn();

        if (isOn == shouldBeOn)
            return;

        auto set = activeChannels;

        if (shouldBeOn)
            set.addChannel (channel);
        else
            set.removeChannel (channel);

        // A clip with both sides off would be silent without looking muted.
        if (set.size() == 0)
            set.addChannel (channel == juce::AudioChannelSet::left ? juce::AudioChannelSet::right
                                                                   : juce::AudioChannelSet::left);

        juce::StringArray names;

        for (auto t : set.getChannelTypes())
            names.add (juce::AudioChannelSet::getAbbreviatedChannelTypeName (t));

        channels = names.joinIntoString (" ");
    }

    //==============================================================================
    int AudioClipBase::getSupportedStretchMode (int mode)
    {
        // These modes are no longer offered; the default mode takes their place.
        switch (mode)
        {
            case 1: case 2: case 3: case 4: case 10: case 11:
                return TimeStretcher::defaultMode;
            default:
                return mode;
        }
    }

    void AudioClipBase::setStretchMode (int mode)
    {
        elastiqueMode = getSupportedStretchMode (mode);

        if (isLooping() && ! canLoop())
            disableLooping();
    }

    int AudioClipBase::getEffectiveStretchMode() const
    {
        if (const auto mode = elastiqueMode.get(); mode != TimeStretcher::disabled)
            return mode;

        if (! autoPitch.get() && ! autoTempo.get() && pitchChange.get() == 0.0f)
            return TimeStretcher::disabled;

        return TimeStretcher::defaultMode;
    }

    juce::StringArray AudioClipBase::getPitchMenuTexts() const
    {
        const int range = elastiqueMode.get() == TimeStretcher::melodyne ? 12 : 24;
        const int root = loopInfo.getRootNote();
        juce::StringArray texts;

        if (root < 0)
        {
            for (int n = range; n > 0; --n)
                texts.add ("+" + juce::String (n));

            texts.add ("0");

            for (int n = 1; n <= range; ++n)
                texts.add ("-" + juce::String (n));

            return texts;
        }

        int base = root;

        if (autoPitch.get())
            if (auto* p = edit.getPitchSequence().getPitchAt (getPosition().getStart()))
                base = p->pitch.get();

        auto nameOf = [] (int note) { return getPitchClassName (((note % 12) + 12) % 12); };

        for (int n = range; n > 0; --n)
            texts.add ("+" + juce::String (n) + " : " + nameOf (base + n));

        texts.add ("0 : " + nameOf (base));

        for (int n = 1; n <= range; ++n)
            texts.add ("-" + juce::String (n) + " : " + nameOf (base - n));

        return texts;
    }

    juce::StringArray AudioClipBase::getRootNoteMenuTexts()
    {
        juce::StringArray texts { "<None>" };

        for (int i = 0; i < 12; ++i)
            texts.add (getPitchClassName (i));

        return texts;
    }
}
