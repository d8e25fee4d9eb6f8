#include "engine/model/edit/Edit.h"

#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/automation/AutomationCurveSource.h"
#include "engine/model/automation/ParameterControlMappings.h"
#include "engine/model/clips/effects/ClipEffect.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectManager.h"
#include "engine/utilities/AudioUtilities.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/identifiers/TransportIdentifiers.h"
#include "engine/utilities/PropertyStorage.h"

#include <cmath>

// Bringing an edit's state to life when it is built, and back into the tree before a save.

namespace quellmark::engine
{
    // The fader law's positions of -3 dB and 0 dB.
    static const float minusThreeDbPosition = (float) std::exp (-0.45);
    static const float zeroDbPosition = (float) std::exp (-0.3);

    void Edit::initialiseTempoAndPitch()
    {
        getOrCreateChild (IDs::PITCHSEQUENCE);

        const bool hadTempoSequence = state.getChildWithName (IDs::TEMPOSEQUENCE).isValid();
        tempoSequence->attachState (getOrCreateChild (IDs::TEMPOSEQUENCE));
        pitchSequence->initialise();

        if (! hadTempoSequence)
            loadOldTimeSigInfo();
    }

    void Edit::loadOldTimeSigInfo()
    {
        CRASH_TRACER
        auto oldSettings = state.getChildWithName (IDs::TIMECODETYPE);

        if (! oldSettings.isValid())
            return;

        // Older versions kept these on a SECTION inside it, or on the element itself.
        if (auto xml = oldSettings.createXml())
        {
            auto* section = xml->getFirstChildElement();

            if (section == nullptr || section->getTagName() != IDs::SECTION.toString())
                section = xml.get();

            if (auto* tempo = tempoSequence->getTempo (0))
                tempo->set (BeatPosition(), section->getDoubleAttribute (IDs::bpm, 120.0), 0.0f, false);

            if (auto* timeSig = tempoSequence->getTimeSig (0))
            {
                timeSig->setFromText (section->getStringAttribute (IDs::timeSignature, "4/4"));
                timeSig->triplets = section->getBoolAttribute (IDs::triplets, false);
            }
        }

        // Without undo: once saved, the edit carries its settings in the tempo sequence.
        state.removeChild (oldSettings, nullptr);
    }

    void Edit::initialiseTransportSettings()
    {
        timecodeFormat.referTo (state, IDs::timecodeFormat, nullptr, "beats");

        auto transport = getOrCreateChild (IDs::TRANSPORT);
        recordPunchInOut.referTo (transport, IDs::recordPunchInOut, nullptr, false);
        endToEnd.referTo (transport, IDs::endToEnd, nullptr, true);
        midiTimecodeOffset.referTo (transport, IDs::midiTimecodeOffset, nullptr, TimeDuration());
        midiTimecodeEnabled.referTo (transport, IDs::midiTimecodeEnabled, nullptr, false);
        midiTimecodeIgnoringHours.referTo (transport, IDs::midiTimecodeIgnoringHours, nullptr, false);
        midiTimecodeSourceDevice.referTo (transport, IDs::midiTimecodeSourceDevice, nullptr);
        midiMachineControlSourceDevice.referTo (transport, IDs::midiMachineControlSourceDevice, nullptr);
        midiMachineControlDestDevice.referTo (transport, IDs::midiMachineControlDestDevice, nullptr);
    }

    void Edit::initialiseVideo()
    {
        auto video = getOrCreateChild (IDs::VIDEO);
        videoOffset.referTo (video, IDs::videoOffset, &undoManager, TimeDuration());
        videoMuted.referTo (video, IDs::videoMuted, nullptr, false);
        videoSource.referTo (video, IDs::videoSource, nullptr);

        if (! video.hasProperty (IDs::videoSource))
            loadOldVideoInfo (video);
    }

    void Edit::loadOldVideoInfo (const juce::ValueTree& videoState)
    {
        CRASH_TRACER
        const auto path = videoState[IDs::videoFile].toString();

        // Older edits named the video by its path rather than by a project item.
        if (! juce::File::isAbsolutePath (path))
            return;

        const juce::File file (path);

        if (! file.existsAsFile())
            return;

        auto project = engine.getProjectManager().findProjectWithId (getProjectItemID().getProjectID());

        if (project == nullptr)
            return;

        if (auto item = project->createNewItem (file, ProjectItem::videoItemType, file.getFileNameWithoutExtension(),
                                                {}, ProjectItem::video, false))
            videoSource = item->getID().toString();
    }

    void Edit::initialiseClickTrack()
    {
        auto click = getOrCreateChild (IDs::CLICKTRACK);

        if (! click.hasProperty (IDs::level))
            click.setProperty (IDs::level,
                               (float) engine.getPropertyStorage().getSetting (SettingID::lastClickTrackLevel, 0.6),
                               nullptr);

        clickTrackGain.referTo (click, IDs::level, nullptr);
        clickTrackEnabled.referTo (click, IDs::active, nullptr, false);
        clickTrackEmphasiseBars.referTo (click, IDs::emphasiseBars, nullptr, false);
        clickTrackRecordingOnly.referTo (click, IDs::onlyRecording, nullptr, false);
        clickTrackDevice.referTo (click, IDs::outputDevice, nullptr);
    }

    void Edit::initialiseMetadata()
    {
        auto metadata = getOrCreateChild (IDs::ID3VORBISMETADATA);

        if (metadata.getNumProperties() == 0)
        {
            metadata.setProperty (IDs::trackNumber, 1, nullptr);
            metadata.setProperty (IDs::date, juce::Time::getCurrentTime().getYear(), nullptr);
        }
    }

    void Edit::initialiseMasterVolume()
    {
        auto masterVolume = getOrCreateChild (IDs::MASTERVOLUME);
        auto pluginState = masterVolume.getChildWithName (IDs::PLUGIN);

        // Older edits kept the master volume plugin directly under the EDIT node.
        if (auto oldPlacement = state.getChildWithName (IDs::PLUGIN); oldPlacement.isValid())
        {
            if (pluginState.isValid())
                pluginState.copyPropertiesAndChildrenFrom (oldPlacement, nullptr);
            else
                pluginState = oldPlacement.createCopy();

            state.removeChild (oldPlacement, nullptr);

            if (pluginState.getParent() != masterVolume)
                masterVolume.appendChild (pluginState, nullptr);
        }

        if (! pluginState.isValid())
        {
            pluginState = VolumeAndPanPlugin::create();
            pluginState.setProperty (IDs::volume, minusThreeDbPosition, nullptr);
            masterVolume.appendChild (pluginState, nullptr);
        }

        masterVolumePlugin = new VolumeAndPanPlugin ({ *this, pluginState, false }, true);

        masterFadeIn.referTo (masterVolume, IDs::fadeIn, &undoManager, TimeDuration());
        masterFadeOut.referTo (masterVolume, IDs::fadeOut, &undoManager, TimeDuration());
        masterFadeInType.referTo (masterVolume, IDs::fadeInType, &undoManager, 3);
        masterFadeOutType.referTo (masterVolume, IDs::fadeOutType, &undoManager, 3);

        if (masterVolume.hasProperty (IDs::left))
        {
            const auto leftGain  = faderPositionToGain ((float) masterVolume.getProperty (IDs::left, zeroDbPosition));
            const auto rightGain = faderPositionToGain ((float) masterVolume.getProperty (IDs::right, zeroDbPosition));
            const auto average = (leftGain + rightGain) * 0.5f;

            // Both channels silent: there is no balance to speak of, so the pan stays central.
            const auto volumePosition = average > 0.0f ? (float) std::exp ((20.0 * std::log10 (average) - 6.0) * 0.05) : 0.0f;
            const auto pan = average > 0.0f ? (rightGain - average) / average : 0.0f;

            // The older levels replace whatever automation the two parameters carry.
            for (auto& param : { masterVolumePlugin->volParam, masterVolumePlugin->panParam })
            {
                auto& curve = param->getCurve();

                for (int i = curve.getNumPoints(); --i >= 0;)
                    curve.removePoint (i);
            }

            masterVolumePlugin->volParam->setParameter (volumePosition, juce::dontSendNotification);
            masterVolumePlugin->panParam->setParameter (pan, juce::dontSendNotification);
        }
    }

    void Edit::loadFinished()
    {
        isLoadInProgress = false;

        // Curve changes made while loading started no refresh, so every parameter's
        // playback copy of its curve is built here, once.
        for (auto* item : getAllAutomatableEditItems (*this))
            for (auto* p : item->getAutomatableParameters())
                p->getCurveSource().updateInterpolatedPoints();


        for (auto* effect : collectClipEffects (*this))
            effect->refreshAutomation();
    }

    void Edit::flushState()
    {
        CRASH_TRACER
        {
            // Stamping who saved it with which version is not a change of the user's:
            // an edit that was unchanged stays so and is not written again for it.
            const bool wasChanged = changedSinceSaved.load();
            auto& storage = engine.getPropertyStorage();
            state.setProperty (IDs::appVersion, storage.getApplicationVersion(), nullptr);
            state.setProperty (IDs::modifiedBy, storage.getUserName(), nullptr);
            state.setProperty (IDs::projectID, getProjectItemID().toString(), nullptr);
            changedSinceSaved = wasChanged;
        }

        for (auto plugin : getAllPlugins (*this, true))
            plugin->flushPluginStateToValueTree();

        if (controllerMappingsState.isValid())
            parameterControlMappings->saveTo (controllerMappingsState);

        visitAllTracksRecursive ([] (Track& t)
                                 {
                                     if (auto at = dynamic_cast<AudioTrack*> (&t))
                                     {
                                         at->flushStateToValueTree();

                                         // The destination is stored by track number, which may
                                         // have moved since it was chosen.
                                         auto& output = at->getOutput();

                                         if (auto destination = output.getDestinationTrack())
                                             output.setOutputToTrack (destination);
                                     }

                                     return true;
                                 });

        pluginsWithChangedState.clear();
    }

    Edit::Metadata Edit::getEditMetadata() const
    {
        auto metadata = state.getChildWithName (IDs::ID3VORBISMETADATA);
        auto read = [&metadata] (const juce::Identifier& name, const juce::String& fallback)
        {
            return metadata.hasProperty (name) ? metadata[name].toString() : fallback;
        };

        Metadata m;
        m.artist      = read (IDs::artist, {});
        m.title       = read (IDs::title, {});
        m.album       = read (IDs::album, {});
        m.date        = read (IDs::date, juce::String (juce::Time::getCurrentTime().getYear()));
        m.genre       = read (IDs::genre, {});
        m.comment     = read (IDs::comment, {});
        m.trackNumber = read (IDs::trackNumber, "1");
        return m;
    }

    void Edit::setVideoFile (const juce::File& file, const juce::String& description)
    {
        CRASH_TRACER
        juce::ignoreUnused (description);

        // The current video is a project item; none can be looked up yet, so there is
        // never a current file, and never a project to add the new one to.
        const juce::File current;

        if (file.getFullPathName().equalsIgnoreCase (current.getFullPathName()))
            return;

        auto video = getOrCreateChild (IDs::VIDEO);
        video.removeProperty (IDs::videoSource, &undoManager);
        videoSource.resetToDefault();
    }
}
