#include "engine/model/clips/AudioClipBase.h"

#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/utilities/Engine.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/tracks/Track.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/plugins/PluginList.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/UIBehaviour.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/plugins/PluginManager.h"
#include "engine/plugins/ARA/ARAClipPlayer.h"
#include "engine/plugins/ARA/MelodyneFileReader.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/edit/EditUtilities.h"

namespace quellmark::engine
{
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
}
