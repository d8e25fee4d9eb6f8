#include "engine/model/clips/AudioClipBase.h"

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/ContainerClip.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/clips/WarpTimeManagerRegistry.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/utilities/Engine.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/Identifiers.h"
#include "engine/utilities/RunOnMessageThread.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/midi/MidiUtilities.h"
#include "engine/midi/PatternGenerator.h"
#include "engine/plugins/PluginList.h"
#include "engine/selection/SelectionManager.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/AudioFadeCurve.h"
#include "engine/utilities/UIBehaviour.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/plugins/PluginManager.h"
#include "engine/plugins/ARA/ARAClipPlayer.h"
#include "engine/plugins/ARA/MelodyneFileReader.h"
#include "engine/project/ProjectManager.h"
#include "engine/project/ProjectItem.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/clips/AudioSegmentList.h"
#include "engine/model/clips/ProxyGeneratorJob.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioProxyGenerator.h"
#include "engine/playback/TransportControl.h"
#include "engine/utilities/TemporaryFileManager.h"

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
    juce::Array<Exportable::ItemReference> AudioClipBase::getReferencedItems()
    {
        double firstUse = 0.0, usedLength = 0.0;
        const bool followsTempo = autoTempo.get();

        if (! followsTempo)
        {
            const auto s = getSpeedRatio();

            if (isLooping())
            {
                firstUse = getLoopStartTime().inUnits() * s;
                usedLength = getLoopLengthTime().inUnits() * s;
            }
            else
            {
                firstUse = getPosition().getOffset().inUnits() * s;
                usedLength = getPosition().getLength().inUnits() * s;
            }
        }

        auto ids = listTakeItems();

        if (ids.isEmpty())
            ids.add (ProjectItemID::fromString (sourceFileReference.get()));

        juce::Array<ItemReference> items;

        for (auto id : ids)
        {
            // A source named by a file path is no project item, so there's nothing to archive.
            if (! id.isValid())
                continue;

            ItemReference item { id, firstUse, usedLength };

            if (followsTempo)
            {
                item.firstUseTime = 0.0;
                item.usedLength = 0.0;

                if (auto projectItem = edit.engine.getProjectManager().getProjectItem (id))
                {
                    const auto info = AudioFile (edit.engine, projectItem->getSourceFile()).getInfo();

                    if (info.sampleRate > 0.0)
                        item.usedLength = (double) info.lengthInSamples / info.sampleRate;
                }
            }

            items.add (item);
        }

        return items;
    }

    void AudioClipBase::reassignReferencedItem (const ItemReference& item, ProjectItemID newItemID, double newStartTime)
    {
        const auto items = getReferencedItems();

        if (items.size() != 1 || items[0].itemID != item.itemID
             || items[0].firstUseTime != item.firstUseTime || items[0].usedLength != item.usedLength)
            return;

        sourceFileReference = newItemID.toString();
        const auto shift = TimeDuration::fromUnits (newStartTime / getSpeedRatio());

        if (isLooping())
            loopStart = loopStart.get() - shift;
        else
            setOffset (getPosition().getOffset() - shift);
    }

    bool AudioClipBase::hasRecordedTimeReference() const
    {
        return getPlayedAudioFile().getMetadata()["bwav time reference"].isNotEmpty();
    }

    void AudioClipBase::moveToRecordedTime()
    {
        const auto file = getPlayedAudioFile();
        const auto reference = file.getMetadata()["bwav time reference"];
        const auto sampleRate = file.getSampleRate();

        if (reference.isEmpty() || sampleRate <= 0.0)
            return;

        const auto pos = getPosition();
        const auto newStart = juce::jlimit (0.0, 172800.0, pos.getOffset().inUnits()
                                                              + (double) reference.getLargeIntValue() / sampleRate);
        setPosition ({ { TimePosition::fromUnits (newStart), pos.getLength() }, pos.getOffset() });
    }

    //==============================================================================
    juce::String AudioClipBase::checkClipPluginInsert (const Plugin::Ptr& p)
    {
        if (p == nullptr)
            return {};

        if (! p->canBeAddedToClip())
            return TRANS ("Can't add this kind of plugin to a clip!");

        if (pluginList != nullptr && pluginList->size() >= edit.engine.getEngineBehaviour().getEditLimits().maxPluginsOnClip)
            return TRANS ("Can't add any more plugins to this clip!");

        return {};
    }

    bool AudioClipBase::insertClipPlugin (const Plugin::Ptr& p, SelectionManager* sm)
    {
        if (checkClipPluginInsert (p).isNotEmpty())
            return false;

        if (p == nullptr || pluginList == nullptr)
            return true;

        pluginList->insertPlugin (p->state, -1, sm);
        return true;
    }

    void AudioClipBase::setClipEffectsEnabled (bool enable, bool warn)
    {
        auto* um = &edit.getUndoManager();

        if (enable)
        {
            if (! state.getChildWithName (IDs::EFFECTS).isValid())
            {
                state.appendChild (juce::ValueTree (IDs::EFFECTS), um);
                effectsVisible = true;
            }

            return;
        }

        auto effects = state.getChildWithName (IDs::EFFECTS);

        if (! effects.isValid())
            return;

        if (warn && ! edit.engine.getUIBehaviour().showOkCancelAlertBox (TRANS ("Remove Clip Effects"),
                                                                          TRANS ("Are you sure you want to remove all clip effects?")))
            return;

        state.removeChild (effects, um);
        state.removeProperty (IDs::effectsVisible, um);
    }

    //==============================================================================
    bool AudioClipBase::setUpMelodyneReader (bool silent)
    {
        // Setting up a plugin can come back here (also from another clip); the set-up
        // under way decides.
        static bool isSettingUp = false;

        if (isSettingUp)
            return true;

        const juce::ScopedValueSetter<bool> settingUp (isSettingUp, true);

        if (getStretchMode() != TimeStretcher::melodyne)
            return false;

        if (melodyneReader == nullptr)
        {
            juce::Logger::writeToLog ("Created ARA reader!");

            MelodyneFileReader::Ptr reader (new MelodyneFileReader());
            auto player = std::make_unique<ARAClipPlayer> (edit, *reader, *this);

            if (player->initialise())
                reader->setPlayer (std::move (player));

            melodyneReader = reader;
        }

        if (melodyneReader->getPlayer() != nullptr)
            return true;

        if (! silent)
        {
            juce::Logger::writeToLog (juce::String ("*** ERROR: ") + "Failed setting up ARA for audio clip!");

            if (edit.engine.getPluginManager().getARACompatiblePlugins().isEmpty())
            {
                juce::Logger::writeToLog (juce::String ("*** ERROR: ") + "No ARA-compatible plugins were found!");
                edit.engine.getUIBehaviour().showWarningMessage (
                    TRANS ("This audio clip is setup with Melodyne's time-stretching, but there aren't any ARA-compatible plugins available!")
                      + "\n\n"
                      + TRANS ("If you know you have ARA-compatible plugins installed, they must be scanned and part of the list of known plugins!"));
            }
        }

        return false;
    }

    void AudioClipBase::openMelodyneEditor()
    {
        if (melodyneReader != nullptr)
            if (auto* player = melodyneReader->getPlayer())
                player->showClipInEditor();
    }

    void AudioClipBase::makeMidiClipFromMelodyne()
    {
        if (melodyneReader == nullptr)
            return;

        juce::MidiMessageSequence notes;

        if (auto* player = melodyneReader->getPlayer())
            notes = player->getAnalysedMIDISequence();

        if (notes.getNumEvents() == 0)
        {
            edit.engine.getUIBehaviour().showWarningMessage (TRANS ("No MIDI notes were found by the plugin!"));
            return;
        }

        const auto pos = getPosition();
        auto& tempo = edit.getTempoSequence();

        juce::ValueTree clipState (IDs::MIDICLIP);
        clipState.setProperty (IDs::name, getName(), nullptr);
        clipState.setProperty (IDs::start, pos.getStart().inUnits(), nullptr);
        clipState.setProperty (IDs::length, pos.getLength().inUnits(), nullptr);

        juce::ValueTree sequence (IDs::SEQUENCE);
        sequence.setProperty (IDs::ver, 1, nullptr);
        sequence.setProperty (IDs::channelNumber, 1, nullptr);

        for (auto* e : notes)
        {
            if (! e->message.isNoteOn() || e->noteOffObject == nullptr)
                continue;

            const auto& m = e->message;
            const auto startBeat = tempo.toBeats (TimePosition::fromUnits (m.getTimeStamp()));
            const auto endBeat = tempo.toBeats (TimePosition::fromUnits (e->noteOffObject->message.getTimeStamp()));

            juce::ValueTree note (IDs::NOTE);
            note.setProperty (IDs::p, m.getNoteNumber(), nullptr);
            note.setProperty (IDs::v, (m.isNoteOn() || m.isNoteOff()) ? (int) m.getRawData()[2] : 0, nullptr);
            note.setProperty (IDs::b, startBeat.inUnits(), nullptr);
            note.setProperty (IDs::l, (endBeat - startBeat).inUnits(), nullptr);
            sequence.appendChild (note, nullptr);
        }

        clipState.appendChild (sequence, nullptr);

        // This inserts over the clip's own range, which deletes this clip: nothing of it
        // may be used after the call.
        if (auto* track = dynamic_cast<ClipTrack*> (getParent()))
            insertClipWithState (*track, clipState, getName(), TrackItem::Type::midi, { pos.time, TimeDuration() },
                                 DeleteExistingClips::yes);
    }

    juce::Colour AudioClipBase::getDefaultColour() const
    {
        return juce::Colours::red;
    }

    //==============================================================================
    void AudioClipBase::setFadeIn (TimeDuration in)     { writeFade (fadeIn, fadeOut, in); }
    void AudioClipBase::setFadeOut (TimeDuration out)   { writeFade (fadeOut, fadeIn, out); }

    void AudioClipBase::writeFade (juce::CachedValue<TimeDuration>& fade, juce::CachedValue<TimeDuration>& otherFade,
                                   TimeDuration requested)
    {
        const auto length = getPosition().getLength();
        const auto d = requested < TimeDuration() ? TimeDuration() : juce::jmin (requested, length);
        const auto other = otherFade.get();

        if (other + d > length)
        {
            // Both are scaled, so the fades meet exactly instead of one swallowing the other.
            const auto k = length / (other + d);
            fade = d * k;
            otherFade = other * k;
        }
        else if (d != fade.get())
        {
            fade = d;
        }
    }

    void AudioClipBase::runPendingCrossfadeUpdates() const
    {
        // Only the message thread may change the model; other readers take what is there.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            asyncFunctionCaller.runIfPending (1);
            asyncFunctionCaller.runIfPending (0);
        }
    }

    TimeDuration AudioClipBase::getFadeIn() const       { return getFade (true); }
    TimeDuration AudioClipBase::getFadeOut() const      { return getFade (false); }

    TimeDuration AudioClipBase::getFade (bool isFadeIn) const
    {
        runPendingCrossfadeUpdates();

        if (autoCrossfade.get() && getOverlappingClip (isFadeIn ? ClipDirection::previous : ClipDirection::next) != nullptr)
            return isFadeIn ? autoFadeIn : autoFadeOut;

        const auto length = getPosition().getLength();
        const auto in = fadeIn.get();
        const auto out = fadeOut.get();
        const auto fade = isFadeIn ? in : out;

        // The clip may have been shortened since the fades were written.
        if (in + out > length)
            return length * (fade / (in + out));

        return fade;
    }

    AudioClipBase* AudioClipBase::getOverlappingClip (ClipDirection direction) const
    {
        auto* owner = getParent();

        if (owner == nullptr)
            return nullptr;

        const auto& clips = owner->getClips();
        const int index = clips.indexOf (const_cast<AudioClipBase*> (this));

        if (index < 0)
            return nullptr;

        const auto range = getPosition().time;
        const auto margin = TimeDuration::fromUnits (0.001);

        if (direction == ClipDirection::next)
        {
            for (int i = index + 1; i < clips.size(); ++i)
            {
                if (auto* candidate = dynamic_cast<AudioClipBase*> (clips.getUnchecked (i)))
                {
                    const auto other = candidate->getPosition().time;

                    // A clip lying wholly inside this one doesn't crossfade with it.
                    if (range.contains (other.getStart() + margin) && ! range.contains (other.getEnd()))
                        return candidate;
                }
            }
        }
        else if (direction == ClipDirection::previous)
        {
            for (int i = index; --i >= 0;)
            {
                if (auto* candidate = dynamic_cast<AudioClipBase*> (clips.getUnchecked (i)))
                {
                    const auto other = candidate->getPosition().time;

                    if (range.contains (other.getEnd() - margin) && ! range.contains (other.getStart()))
                        return candidate;
                }
            }
        }

        return nullptr;
    }

    void AudioClipBase::updateAutoCrossfades (bool updateOthers)
    {
        auto* previous = getOverlappingClip (ClipDirection::previous);
        auto* next = getOverlappingClip (ClipDirection::next);

        if (updateOthers)
        {
            if (previous != nullptr)
                previous->updateAutoCrossfades (false);

            if (next != nullptr)
                next->updateAutoCrossfades (false);
        }

        if (! autoCrossfade.get())
            return;

        const auto position = getPosition().time;
        autoFadeIn = previous != nullptr ? previous->getPosition().getEnd() - position.getStart() : fadeIn.get();
        autoFadeOut = next != nullptr ? position.getEnd() - next->getPosition().getStart() : fadeOut.get();

        shrinkFadesToFit();
    }

    void AudioClipBase::shrinkFadesToFit()
    {
        const auto length = getPosition().getLength();

        if (const auto total = fadeIn.get() + fadeOut.get(); total > length)
        {
            const auto k = length / total;
            const auto in = fadeIn.get();
            const auto out = fadeOut.get();
            fadeIn = in * k;
            fadeOut = out * k;
        }

        if (const auto total = autoFadeIn + autoFadeOut; total > length)
        {
            const auto k = length / total;
            autoFadeIn = autoFadeIn * k;
            autoFadeOut = autoFadeOut * k;
        }
    }

    void AudioClipBase::raiseShortFades()
    {
        const auto minimum = TimeDuration::fromUnits (0.005);

        if (fadeIn.get() < minimum)
            setFadeIn (minimum);

        if (fadeOut.get() < minimum)
            setFadeOut (minimum);
    }

    void AudioClipBase::copyFadeToAutomation (bool useFadeIn)
    {
        auto& ui = edit.engine.getUIBehaviour();
        const auto position = getPosition().time;

        const TimeRange range = useFadeIn ? TimeRange (position.getStart(), position.getStart() + getFadeIn())
                                          : TimeRange (position.getEnd() - getFadeOut(), position.getEnd());

        if (range.getEnd() <= range.getStart())
        {
            ui.showWarningMessage (TRANS ("Could not create automation.") + "\r\n\r\n"
                                     + TRANS ("No fade found for this clip"));
            return;
        }

        auto* track = dynamic_cast<AudioTrack*> (getTrack());

        if (track == nullptr)
            return;

        auto* volumePlugin = track->getVolumePlugin();

        if (volumePlugin == nullptr || volumePlugin->volParam == nullptr)
        {
            ui.showWarningMessage (TRANS ("Could not create automation.") + "\r\n\r\n"
                                     + TRANS ("No volume plguin was found for this track, please insert one and try again"));
            return;
        }

        auto& volumeParam = *volumePlugin->volParam;
        auto& volumeCurve = volumeParam.getCurve();

        if (volumeCurve.countPointsInRegion (range) > 0
             && ! ui.showOkCancelAlertBox (TRANS ("Overwrite Existing Automation?"),
                                          TRANS ("There is already automation in this region, applying the curve will overwrite it. Is this OK?")))
            return;

        AutomationCurve fade;
        fade.setOwnerParameter (&volumeParam);

        const int fadeType = useFadeIn ? fadeInType.get() : fadeOutType.get();
        const auto levelTime = useFadeIn ? range.getEnd() : range.getStart();

        // A curve without points holds the parameter where it stands.
        const float fadeLevel = volumeCurve.getNumPoints() > 0 ? volumeCurve.getValueAt (levelTime)
                                                           : volumeParam.getCurrentValue();
        const auto length = range.getLength();

        if (fadeType == AudioFadeCurve::convex || fadeType == AudioFadeCurve::concave || fadeType == AudioFadeCurve::sCurve)
        {
            for (int i = 0; i < 10; ++i)
            {
                const double x = i / 9.0;
                const auto alpha = (float) (useFadeIn ? x : 1.0 - x);
                fade.addPoint (TimePosition() + length * x,
                               fadeLevel * AudioFadeCurve::alphaToGain (alpha, (AudioFadeCurve::Type) fadeType), 0.0f);
            }
        }
        else if (useFadeIn)
        {
            fade.addPoint (TimePosition(), 0.0f, 0.0f);
            fade.addPoint (TimePosition() + length, fadeLevel, 0.0f);
        }
        else
        {
            fade.addPoint (TimePosition(), fadeLevel, 0.0f);
            fade.addPoint (TimePosition() + length, 0.0f, 0.0f);
        }

        volumeCurve.mergeOtherCurve (fade, range, TimePosition());

        if (useFadeIn)
        {
            if (volumeCurve.countPointsInRegion ({ TimePosition(), range.getStart() + length * 0.09 }) == 2)
                volumeCurve.removePoint (0);

            setFadeIn ({});
        }
        else
        {
            setFadeOut ({});
        }

        track->setShownAutomationParameter (&volumeParam);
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
        return ! af.isNull() && getPlayedAudioFile() == af;
    }

    void AudioClipBase::updateSourceFile()
    {
        CRASH_TRACER

        if (! isInitialised)
            return;

        const auto file = RenderManager::getRenderFileForHash (edit.engine, edit.getTempDirectory (true), getContentHash());
        setCurrentSourceFile (file.getFile());

        if (renderJob != nullptr && (renderJob->destination != file || renderJob->hasFinished()))
            releaseRenderJob();

        const bool readable = file.getFile().existsAsFile() && file.getInfo().sampleRate > 0.0;

        if (readable)
        {
            releaseRenderJob();
            return;
        }

        if (renderJob == nullptr && ! file.getFile().existsAsFile())
        {
            if (auto job = createSourceRenderJob (file))
            {
                // createSourceRenderJob gave us one user of the job; the pointer keeps it.
                renderJob = job.get();
                renderJob->addListener (this);
            }
        }
    }

    void AudioClipBase::releaseRenderJob()
    {
        if (auto* job = std::exchange (renderJob, nullptr))
        {
            job->removeListener (this);
            job->removeUser();
        }
    }

    void AudioClipBase::cancelCurrentRender()
    {
        if (auto* job = renderJob)
        {
            job->removeListener (this);
            job->cancelJob();
            releaseRenderJob();
        }
    }

    void AudioClipBase::jobFinished (RenderManager::Job& job, bool completedOk)
    {
        if (&job != renderJob)
            return;

        lastRenderJobFailed = ! completedOk;
        releaseRenderJob();
        onSourceRenderDone();
    }

    void AudioClipBase::timerCallback()
    {
        if (edit.isLoading() || edit.getTransport().playbackRebuildHoldCount.load() > 0)
            return;

        if (! lastRenderJobFailed && wantsRenderedSource())
        {
            // Drops a job for an outdated file and starts the one for the current hash.
            updateSourceFile();

            // Checks again while a render runs or its file can't be read yet.
            if (renderJob != nullptr || ! getCurrentSourceFile().existsAsFile())
                return;

            if (const auto played = getPlayedAudioFile(); played.getHash() == 0 || played.getLength() <= 0.0)
            {
                startTimer (600);
                return;
            }
        }

        stopTimer();

        if (! proxyAllowed.get() || edit.hasRole (Edit::roleNoClipEffectRenders))
            return;

        const bool needsClipProxy = requiresProxy();
        const auto source = getPlayedAudioFile();
        const auto proxy = getPlaybackProxyFile();
        const bool hashChanged = proxy != lastProxy;

        if (! hashChanged && proxy.getFile().existsAsFile())
            return;

        if (hashChanged && lastProxy != source && lastProxy.getHash() != 0
             && lastProxy.getFile().isAChildOf (edit.getTempDirectory (false)))
        {
            bool stillUsed = false;

            for (auto* track : getClipTracks (edit))
                for (auto* c : track->getClips())
                    if (auto* ac = dynamic_cast<AudioClipBase*> (c); ac != nullptr && ac->playsFile (lastProxy))
                        stillUsed = true;

            if (! stillUsed)
                edit.engine.getAudioFileManager().getProxyGenerator().deleteProxy (lastProxy);
        }

        lastProxy = proxy;

        if (needsClipProxy || proxy != source)
            edit.engine.getAudioFileManager().getProxyGenerator()
                .beginJob (std::make_unique<ProxyGeneratorJob> (source, proxy, *this, needsClipProxy));

        if (hashChanged || proxy.getFile().existsAsFile())
        {
            Selectable::changed();
            edit.restartPlayback();
        }
    }

    bool AudioClipBase::requiresProxy() const
    {
        if (! proxyAllowed.get())
            return false;

        if (autoTempo.get() || autoPitch.get() || pitchChange.get() != 0.0f)
            return true;

        const int mode = elastiqueMode.get();
        return mode == TimeStretcher::melodyne
                || (mode != TimeStretcher::disabled && std::abs (getSpeedRatio() - 1.0) > 0.00001);
    }

    AudioFile AudioClipBase::getPlaybackProxyFile()
    {
        const auto source = getPlayedAudioFile();

        if (! proxyAllowed.get() || edit.hasRole (Edit::roleNoClipEffectRenders) || source.getHash() == 0)
            return source;

        if (requiresProxy())
            return TemporaryFileManager::getFileForClipRender (*this, "clip_", (juce::uint64) computeProxyHash());

        if (source.getInfo().needsCachedProxy)
            return TemporaryFileManager::getFileForCachedRender (edit, "proxy_", (juce::uint64) getContentHash());

        return source;
    }

    juce::int64 AudioClipBase::computeProxyHash()
    {
        // Wrapping 64-bit arithmetic: the values only have to differ, not to mean anything.
        const auto toInt = [] (double v) { return (juce::uint64) (juce::int64) v; };
        const auto pos = getPosition();

        juce::uint64 h = (juce::uint64) getContentHash() ^ (toInt (pitchChange.get() * 199.0) * (juce::uint64) 7342847);
        h ^= toInt (getSpeedRatio() * 877.0);
        h ^= (juce::uint64) (juce::int64) elastiqueMode.get();
        h ^= toInt (pos.getLength().inUnits() * 10005.0);
        h ^= toInt (pos.getOffset().inUnits() * 9997.0);
        h ^= toInt (getLoopStartTime().inUnits() * 8971.0);
        h ^= toInt (getLoopLengthTime().inUnits() * 7733.0);
        h ^= (juce::uint64) elastiqueOptions.get().toString().hashCode64();

        if (! autoTempo.get() && ! autoPitch.get() && std::abs (getSpeedRatio() - 1.0) <= 0.00001
             && pitchChange.get() == 0.0f)
            return (juce::int64) h;

        const AudioSegmentList segments (*this, true, true);
        int i = 0;

        for (auto& s : segments.getSegments())
        {
            juce::uint64 v = s.followedBySilence ? 1234u : 5432u;
            v ^= toInt ((double) (s.transpose * 117.0f));
            v ^= toInt ((double) (s.stretchRatio * 1003.0f));
            v ^= (juce::uint64) (s.lengthSample * 127);
            v ^= (juce::uint64) s.startSample;
            h ^= toInt ((double) (juce::int64) v * (i + 0.1));
            ++i;
        }

        return (juce::int64) h;
    }

    void AudioClipBase::checkProxyReady()
    {
        if (! proxyAllowed.get() || edit.hasRole (Edit::roleNoClipEffectRenders))
            return;

        if (isTimerRunning())
        {
            startTimer (1);
            return;
        }

        const auto playback = getPlaybackProxyFile();

        if (playback.getHash() == 0)
            return;

        if (! lastRenderJobFailed && wantsRenderedSource())
            if (const auto played = getPlayedAudioFile(); played.getHash() == 0 || played.getLength() <= 0.0)
                startTimer (600);

        if ((requiresProxy() || getPlayedAudioFile().getInfo().needsCachedProxy) && playback.getLength() <= 0.0)
            startTimer (600);
    }

    void AudioClipBase::setProxyAllowed (bool shouldUse)
    {
        proxyAllowed = shouldUse;
        stopTimer();
    }

    TimeRange AudioClipBase::getLoopRange() const
    {
        if (beatBasedLooping())
        {
            const auto bps = edit.getTempoSequence().getBpmAt (getPosition().getStart()) / 60.0;

            if (bps <= 0.0)
                return {};

            return { TimePosition::fromUnits (loopStartBeats.get().inUnits() / bps),
                     TimeDuration::fromUnits (loopLengthBeats.get().inUnits() / bps) };
        }

        return { loopStart.get(), loopLength.get() };
    }

    bool AudioClipBase::isLooping() const
    {
        // Auto-tempo clips loop in beats, the others in seconds; the unused pair is kept.
        return autoTempo.get() ? loopLengthBeats.get() > BeatDuration()
                               : loopLength.get() > TimeDuration();
    }

    //==============================================================================
    double AudioClipBase::getBeatsPerSecondAtStart() const
    {
        return edit.getTempoSequence().getBpmAt (getPosition().getStart()) / 60.0;
    }

    TimePosition AudioClipBase::getLoopStart() const    { return getLoopRange().getStart(); }
    TimeDuration AudioClipBase::getLoopLength() const   { return getLoopRange().getLength(); }

    BeatPosition AudioClipBase::getLoopStartInBeats() const
    {
        if (beatBasedLooping())
            return loopStartBeats.get();

        return BeatPosition::fromUnits (getBeatsPerSecondAtStart() * loopStart.get().inUnits());
    }

    BeatDuration AudioClipBase::getLoopLengthInBeats() const
    {
        if (beatBasedLooping())
            return loopLengthBeats.get();

        return BeatDuration::fromUnits (getBeatsPerSecondAtStart() * loopLength.get().inUnits());
    }

    void AudioClipBase::setLoopRange (TimeRange r)
    {
        if (autoTempo.get())
        {
            auto& tempo = edit.getTempoSequence();
            const auto start = getPosition().getStart();
            const auto startBeats = BeatPosition::fromUnits (r.getStart().inUnits() * getBeatsPerSecondAtStart());
            const auto lengthBeats = tempo.toBeats (start + r.getLength()) - tempo.toBeats (start);
            setLoopRangeBeats ({ startBeats, lengthBeats });
            return;
        }

        const double playedLength = getSourceLength().inUnits() / getSpeedRatio();
        const auto start = r.getStart() < TimePosition() ? TimePosition()
                                                         : juce::jmin (r.getStart(), TimePosition::fromUnits (playedLength));
        // A loop may run past the source's end, but not without bound.
        const auto length = juce::jmin (r.getLength(), TimeDuration::fromUnits (50.0 * playedLength));

        if (start == loopStart.get() && length == loopLength.get())
            return;

        loopStart = start;
        loopLength = length;
    }

    void AudioClipBase::setLoopRangeBeats (BeatRange r)
    {
        const double numBeats = juce::jmax (0.0, loopInfo.getNumBeats());
        const auto start = BeatPosition::fromUnits (juce::jlimit (0.0, numBeats, r.getStart().inUnits()));
        const auto length = BeatDuration::fromUnits (juce::jlimit (0.0, 2.0 * numBeats, r.getLength().inUnits()));

        writeBeatLoop (start, length);
    }

    void AudioClipBase::writeBeatLoop (BeatPosition start, BeatDuration length)
    {
        if (start == loopStartBeats.get() && length == loopLengthBeats.get())
            return;

        // Written directly: the audio clip's speed setter would also move the loop.
        if (getSpeedRatio() != 1.0)
            Clip::setSpeedRatio (1.0);

        autoTempo = true;
        loopStartBeats = start;
        loopLengthBeats = length;
    }

    void AudioClipBase::fillLoopInfoTimeSignature()
    {
        if (loopInfo.getNumerator() != 0 && loopInfo.getDenominator() != 0)
            return;

        if (auto* sig = edit.getTempoSequence().getTimeSigAt (getPosition().getStart()))
        {
            if (loopInfo.getNumerator() == 0)
                loopInfo.setIntProperty (IDs::numerator, sig->numerator.get());

            if (loopInfo.getDenominator() == 0)
                loopInfo.setIntProperty (IDs::denominator, sig->denominator.get());
        }
    }

    void AudioClipBase::setNumberOfLoops (int numLoops)
    {
        const auto pos = getPosition();
        const auto content = juce::jmin (pos.getLength(),
                                         TimeDuration::fromUnits (getSourceLength().inUnits() / getSpeedRatio()));

        if (content <= TimeDuration())
            return;

        const int repeats = canLoop() ? numLoops : 0;
        TimePosition newEnd;

        if (autoTempo.get())
        {
            const auto offsetBeats = BeatPosition::fromUnits (getBeatsPerSecondAtStart() * pos.getOffset().inUnits());
            setLoopRangeBeats ({ offsetBeats, getLengthInBeats() });
            newEnd = pos.getStart() + pos.getLength() * (double) repeats;
        }
        else
        {
            setLoopRange ({ TimePosition() + pos.getOffset(), content });
            newEnd = pos.getStart() + content * (double) repeats;
        }

        setEnd (newEnd, true);
        setOffset ({});
    }

    void AudioClipBase::disableLooping()
    {
        // Without a loop there is no pass to keep; going on would empty the clip.
        if (! isLooping())
            return;

        const auto pos = getPosition();
        ClipPosition newPos;

        if (autoTempo.get())
        {
            const auto end = getTimeOfBeatFromStart (loopLengthBeats.get());
            const auto start = juce::jmin (pos.getStart(), end);
            const auto loopStartTime = getTimeOfBeatFromStart (loopStartBeats.get() - BeatPosition());
            newPos = { { start, end }, loopStartTime - start };
        }
        else
        {
            const auto end = pos.getStart() + loopLength.get();
            newPos = { { juce::jmin (pos.getStart(), end), end }, loopStart.get() - TimePosition() };
        }

        setLoopRange ({});
        setPosition (newPos);

        if (const auto maxLength = getMaximumLength(); maxLength < getPosition().getLength())
            setEnd (getPosition().getStart() + maxLength, true);
    }

    void AudioClipBase::setSpeedRatio (double newSpeed)
    {
        if (autoTempo.get())
            return;

        const double oldSpeed = getSpeedRatio();
        newSpeed = juce::jlimit (0.01, 20.0, newSpeed);
        Clip::setSpeedRatio (newSpeed);

        // The loop keeps its place in the source.
        const double k = oldSpeed / newSpeed;
        const auto start = getLoopStartTime();
        const auto length = getLoopLengthTime();
        setLoopRange ({ TimePosition::fromUnits (start.inUnits() * k), length * k });
    }

    TimeDuration AudioClipBase::getMaximumLength()
    {
        if (isLooping())
            return maximumEditLength;

        const auto sourceLength = getSourceLength();

        if (sourceLength <= TimeDuration())
            return TimeDuration::fromUnits (100000.0);

        if (! autoTempo.get())
            return sourceLength / getSpeedRatio();

        auto& tempo = edit.getTempoSequence();
        const auto start = getPosition().getStart();
        return tempo.toTime (tempo.toBeats (start) + BeatDuration::fromUnits (loopInfo.getNumBeats())) - start;
    }

    void AudioClipBase::convertLoopForAutoTempoChange()
    {
        const bool nowOn = static_cast<bool> (state[IDs::autoTempo]);
        const double bps = getBeatsPerSecondAtStart();

        if (bps <= 0.0)
            return;

        if (nowOn && loopLength.get() > TimeDuration())
        {
            loopStartBeats = BeatPosition::fromUnits (loopStart.get().inUnits() * bps);
            loopLengthBeats = BeatDuration::fromUnits (loopLength.get().inUnits() * bps);
            loopStart = TimePosition();
            loopLength = TimeDuration();
        }
        else if (! nowOn && loopLengthBeats.get() > BeatDuration())
        {
            loopStart = TimePosition::fromUnits (loopStartBeats.get().inUnits() / bps);
            loopLength = TimeDuration::fromUnits (loopLengthBeats.get().inUnits() / bps);
            loopStartBeats = BeatPosition();
            loopLengthBeats = BeatDuration();
        }
    }

    void AudioClipBase::mirrorLoopSettings()
    {
        const auto info = isReversed.get() ? getSourceFileInfo() : getWaveInfo();
        const auto L = info.lengthInSamples;

        if (L == 0 || info.sampleRate <= 0.0)
            return;

        double speed = getSpeedRatio();

        if (autoTempo.get())
        {
            const double sourceBps = loopInfo.getBeatsPerSecond (info);
            speed = getBeatsPerSecondAtStart() / (sourceBps > 1.0 ? sourceBps : 1.0);
        }

        if (speed <= 0.0)
            return;

        const double c = ((double) L / info.sampleRate) / speed;
        const auto pos = getPosition();

        if (isLooping())
        {
            const auto loop = getLoopRange();
            const double ls = loop.getStart().inUnits(), le = loop.getEnd().inUnits();
            setLoopRange ({ TimePosition::fromUnits (c - le), TimePosition::fromUnits (c - ls) });

            if (const double d = le - ls; d > 0.0)
            {
                const double f = std::fmod (pos.getOffset().inUnits(), c);
                const double h = pos.getLength().inUnits() / d + f / d;
                const double fraction = h - std::floor (h);
                setOffset (TimeDuration::fromUnits (c - (d * fraction + ls - (c - le))));
            }
        }
        else
        {
            setOffset (TimeDuration::fromUnits (c - pos.getLength().inUnits() - pos.getOffset().inUnits()));
        }

        const auto oldIn = loopInfo.getInMarker(), oldOut = loopInfo.getOutMarker();
        loopInfo.setInt64Property (IDs::inMarker, oldOut >= 0 ? L - oldOut : 0);
        loopInfo.setInt64Property (IDs::outMarker, oldIn != 0 ? L - oldIn : -1);

        for (int i = loopInfo.getNumLoopPoints(); --i >= 0;)
        {
            const auto p = loopInfo.getLoopPoint (i);
            loopInfo.changeLoopPoint (i, L - p.position, p.type);
        }
    }

    //==============================================================================
    void AudioClipBase::setBeatDetection (bool shouldDetect)
    {
        autoDetectBeats = shouldDetect;
        loopInfo = findBeatPoints (loopInfo, shouldDetect, beatSensitivity.get());
    }

    void AudioClipBase::setBeatDetectionSensitivity (float sensitivity)
    {
        beatSensitivity = sensitivity;
        loopInfo = findBeatPoints (loopInfo, autoDetectBeats.get(), sensitivity);
    }

    LoopInfo AudioClipBase::findBeatPoints (const LoopInfo& source, bool detect, float sensitivity) const
    {
        LoopInfo result (source);

        for (int i = result.getNumLoopPoints(); --i >= 0;)
            if (result.getLoopPoint (i).type == LoopInfo::automatic)
                result.deleteLoopPoint (i);

        if (! detect)
            return result;

        std::unique_ptr<juce::AudioFormatReader> reader (edit.engine.getAudioFileFormatManager().getReadFormats()
                                                             .createReaderFor (getCurrentSourceFile()));

        if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels == 0)
            return result;

        const auto regionStart = juce::jmax ((juce::int64) 0, result.getInMarker());
        const auto regionEnd = result.getOutMarker() == -1 ? reader->lengthInSamples : result.getOutMarker();

        // About 43 blocks a second, whatever the sample rate.
        const int blockLength = juce::roundToInt (reader->sampleRate / 43.06640625);
        const double threshold = 0.8 + 3.2 * (double) sensitivity;

        if (blockLength <= 0 || (double) (regionEnd - regionStart) <= reader->sampleRate)
            return result;

        constexpr int historySize = 43;
        double history[historySize] = {};
        const int numChannels = (int) reader->numChannels;
        juce::HeapBlock<int> blockData ((size_t) numChannels * (size_t) blockLength);
        juce::Array<int*> channelPointers;

        for (int ch = 0; ch < numChannels; ++ch)
            channelPointers.add (blockData.get() + ch * blockLength);

        juce::Array<juce::int64> beats;
        int previousBlock = -2;

        // A beat lasting two blocks counts once, at its first block.
        auto noteBeat = [&] (int block)
        {
            if (block != previousBlock + 1)
                beats.add ((juce::int64) block * blockLength);

            previousBlock = block;
        };

        auto mean = [&history]
        {
            double sum = 0.0;

            for (auto e : history)
                sum += e;

            return sum / historySize;
        };

        int block = 0;

        for (auto pos = regionStart; pos + blockLength < regionEnd; pos += blockLength, ++block)
        {
            if (! reader->read (channelPointers.getRawDataPointer(), numChannels, pos, blockLength, false))
                break;

            double energy = 0.0;

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* data = channelPointers[ch];

                for (int i = 0; i < blockLength; ++i)
                {
                    double v;

                    if (reader->usesFloatingPointData)
                    {
                        float f;
                        std::memcpy (&f, data + i, sizeof (f));
                        v = f;
                    }
                    else
                    {
                        v = (double) data[i] / (double) 0x7fffffff;
                    }

                    energy += v * v;
                }
            }

            if (block < historySize)
            {
                history[block] = energy;

                if (block == historySize - 1)
                {
                    const double m = mean();

                    for (int j = 0; j < historySize; ++j)
                        if (history[j] > threshold * m)
                            noteBeat (j);
                }
            }
            else
            {
                history[block % historySize] = energy;

                if (energy > threshold * mean())
                    noteBeat (block);
            }
        }

        for (auto b : beats)
            result.addLoopPoint (regionStart + b, LoopInfo::automatic);

        return result;
    }

    //==============================================================================
    void AudioClipBase::changed()
    {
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
        Clip::sourceMediaChanged();
        startProxyCheck();
    }

    void AudioClipBase::tempoOrPitchChanged()
    {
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

    //==============================================================================
    void AudioClipBase::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (tree == state)
        {
            if (property == IDs::fadeInType || property == IDs::fadeOutType
                 || property == IDs::fadeInBehaviour || property == IDs::fadeOutBehaviour
                 || property == IDs::fadeIn || property == IDs::fadeOut
                 || property == IDs::loopStart || property == IDs::loopLength
                 || property == IDs::loopStartBeats || property == IDs::loopLengthBeats
                 || property == IDs::transpose || property == IDs::pitchChange
                 || property == IDs::elastiqueMode || property == IDs::autoPitch
                 || property == IDs::elastiqueOptions || property == IDs::gain
                 || property == IDs::pan || property == IDs::autoCrossfade)
            {
                changed();

                if (property == IDs::autoCrossfade)
                    asyncFunctionCaller.updateAsync (1);
            }
            else if (property == IDs::mute)
            {
                changed();
                markFoldersDirty();
            }
            else if (property == IDs::effectsVisible || property == IDs::autoPitchMode)
            {
            }
            else if (property == IDs::autoTempo)
            {
                autoTempo.forceUpdateOfCachedValue();

                // An undo brings the loop values back itself.
                if (! edit.getUndoManager().isPerformingUndoRedo())
                    convertLoopForAutoTempoChange();

                changed();
            }
            else if (property == IDs::isReversed)
            {
                isReversed.forceUpdateOfCachedValue();

                // Reversed clips take no effects: the list comes and goes with the flag.
                syncClipEffects();

                setCurrentSourceFile (getOriginalSourceFile());

                // A reversed clip plays a reversed copy; clips that always render pick
                // their render file again.
                if (isReversed.get() || wantsRenderedSource())
                    updateSourceFile();

                // An undo brings the mirrored values back itself.
                if (! edit.getUndoManager().isPerformingUndoRedo())
                    mirrorLoopSettings();

                changed();
                SelectionManager::refreshAllPropertyPanels();
            }
            else if (property == IDs::warpTime)
            {
                warpTime.forceUpdateOfCachedValue();

                // Warped clips take no effects: the list comes and goes with the flag.
                syncClipEffects();

                if (! warpTime.get())
                {
                    if (! lastRenderJobFailed && wantsRenderedSource())
                        updateSourceFile();
                    else
                        setCurrentSourceFile (getOriginalSourceFile());
                }

                changed();
            }
            else if (property == IDs::channels)
            {
                channels.forceUpdateOfCachedValue();
                activeChannels = channelSetFromText (channels.get());
                changed();
            }
            else if (property == IDs::proxyAllowed)
            {
                proxyAllowed.forceUpdateOfCachedValue();
                SelectionManager::refreshAllPropertyPanelsShowing (this);
            }
            else
            {
                Clip::valueTreePropertyChanged (tree, property);
            }

            return;
        }

        if (tree.hasType (IDs::WARPMARKER))
        {
            if (property == IDs::warpTime || property == IDs::sourceTime)
                changed();
        }
        else if (isInitialised && isInLoopInfo (tree))
        {
            changed();
        }
    }

    bool AudioClipBase::isInLoopInfo (const juce::ValueTree& tree) const
    {
        for (auto t = tree; t.isValid() && t != state; t = t.getParent())
            if (t.hasType (IDs::LOOPINFO) && t.getParent() == state)
                return true;

        return false;
    }

    void AudioClipBase::valueTreeChildAdded (juce::ValueTree& parentTree, juce::ValueTree& child)
    {
        Clip::valueTreeChildAdded (parentTree, child);

        if (parentTree == state)
        {
            if (child.hasType (IDs::PLUGIN))
            {
                TrackItem::changed();
            }
            else if (child.hasType (IDs::EFFECTS))
            {
                syncClipEffects();
            }
            else if (child.hasType (IDs::PATTERNGENERATOR))
            {
                patternGenerator = std::make_unique<PatternGenerator> (*this, child);
            }
            else if (child.hasType (IDs::LOOPINFO) && isInitialised)
            {
                loopInfo.state = child;
            }
        }
        else if (child.hasType (IDs::WARPMARKER) || isInLoopInfo (parentTree))
        {
            changed();
        }
    }

    void AudioClipBase::valueTreeChildRemoved (juce::ValueTree& parentTree, juce::ValueTree& child, int index)
    {
        Clip::valueTreeChildRemoved (parentTree, child, index);

        if (parentTree == state)
        {
            if (child.hasType (IDs::PLUGIN))
            {
                TrackItem::changed();
            }
            else if (child.hasType (IDs::EFFECTS))
            {
                syncClipEffects();
            }
            else if (child.hasType (IDs::PATTERNGENERATOR))
            {
                patternGenerator.reset();
            }
            else if (child.hasType (IDs::LOOPINFO) && isInitialised && child == loopInfo.state)
            {
                // The removed tree belongs to the undo history now and must stay as it
                // was; the clip carries on with fresh loop information.
                loopInfo.state = LoopInfo (edit.engine).state;
            }
        }
        else if (child.hasType (IDs::WARPMARKER) || isInLoopInfo (parentTree))
        {
            changed();
        }
    }

    void AudioClipBase::syncClipEffects()
    {
        auto effectsState = state.getChildWithName (IDs::EFFECTS);
        bool listChanged = false;

        if (effectsState.isValid() && allowsClipEffects())
        {
            if (clipEffects == nullptr)
            {
                clipEffects = std::make_unique<ClipEffects> (effectsState, *this);
                listChanged = true;
            }
        }
        else if (clipEffects != nullptr)
        {
            clipEffects.reset();
            setCurrentSourceFile (getOriginalSourceFile());
            listChanged = true;
        }

        if (listChanged)
            changed();

        // A changed effect chain may make a failed render worth trying again.
        lastRenderJobFailed = false;
        startProxyCheck();
    }

    void AudioClipBase::onSourceRenderDone()
    {
        changed();

        if (clipEffects != nullptr)
            clipEffects->sendSourceChanged();
    }

    void AudioClipBase::flushStateToValueTree()
    {
        Clip::flushStateToValueTree();

        if (clipEffects != nullptr)
            for (auto* effect : clipEffects->getEffects())
                effect->storeStateInTree();
    }

    void AudioClipBase::valueTreeParentChanged (juce::ValueTree& tree)
    {
        Clip::valueTreeParentChanged (tree);

        if (tree == state)
            asyncFunctionCaller.updateAsync (1);
    }
}
