// The builders of the small edits through which files, presets and clips are heard
// before they are used, and of the single-track edit.

#include "engine/model/edit/Edit.h"

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/midi/MidiList.h"
#include "engine/midi/PatternGenerator.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/edit/EditFileLoading.h"
#include "engine/model/edit/EditItemID.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/OldEditConversion.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TempoSetting.h"
#include "engine/model/edit/TimecodeDisplayFormat.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/TrackOutput.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/PluginList.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"
#include "utilities/ValueTreeReading.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int previewUndoLevels = 1;
        constexpr int elastiqueProMode = 6;
        constexpr double patternLengthBeats = 128.0;

        std::unique_ptr<Edit> createEmptyInteractiveEdit (Engine& engine)
        {
            return std::make_unique<Edit> (engine, createEmptyEditState (engine), Edit::roleInteractive,
                                           nullptr, previewUndoLevels);
        }

        juce::Array<AudioTrack*> getAudioTracks (const Edit& edit)
        {
            juce::Array<AudioTrack*> tracks;

            for (auto* track : getAllTracks (edit))
                if (auto* audioTrack = dynamic_cast<AudioTrack*> (track))
                    tracks.add (audioTrack);

            return tracks;
        }

        TimePosition seconds (double s)                { return TimePosition::fromUnits (s); }
        TimeRange fromZero (double length)             { return { TimePosition(), TimeDuration::fromUnits (length) }; }

        /** Keeps the first tempo point's start and curve, moving clips with the change. */
        void setFirstTempo (Edit& edit, double bpm)
        {
            if (auto* first = edit.getTempoSequence().getTempo (0))
                first->set (first->startBeat.get(), bpm, first->curve.get(), true);
        }

        double getTempoToMatch (const Edit& editToMatch)
        {
            if (auto* tempo = editToMatch.getTempoSequence().getTempoAt (seconds (0.01)))
                return tempo->bpm.get();

            return 120.0;
        }

        void tellBehaviourOfNewClip (Clip& clip)
        {
            clip.edit.engine.getEngineBehaviour().newClipAdded (clip, false);
        }

        /** Puts the instrument in front of the track's plugins, unless the track already
            holds one (a reused preview track has three or more plugins). */
        void addInstrument (AudioTrack& track, bool drums,
                            const juce::ValueTree& midiPreviewPlugin, const juce::ValueTree& midiDrumPreviewPlugin)
        {
            if (track.pluginList.size() >= 3)
                return;

            const auto& instrument = drums ? midiDrumPreviewPlugin : midiPreviewPlugin;

            if (instrument.isValid())
                track.pluginList.insertPlugin (instrument.createCopy(), 0);
        }

        /** The part the file and preset builders share: a preview edit with at least
            the number of audio tracks, emptied of clips and master plugins. */
        std::unique_ptr<Edit> startPreviewEdit (Engine& engine, std::unique_ptr<Edit> edit, int numTracksNeeded,
                                                bool* couldMatchTempo, juce::Array<AudioTrack*>& tracks)
        {
            if (edit == nullptr)
                edit = createEmptyInteractiveEdit (engine);

            edit->ensureNumberOfAudioTracks (numTracksNeeded);
            edit->isPreviewEdit = true;
            edit->getTransport().setPosition (TimePosition());

            if (couldMatchTempo != nullptr)
                *couldMatchTempo = false;

            tracks = getAudioTracks (*edit);

            if (tracks.size() < numTracksNeeded)
                return {};

            for (auto* track : tracks)
            {
                const auto clips = track->getClips();

                for (int i = clips.size(); --i >= 0;)
                    clips.getUnchecked (i)->removeFromParent();
            }

            auto& masterPlugins = edit->getMasterPluginList();

            for (auto numLeft = masterPlugins.size(); numLeft > 0; --numLeft)
            {
                auto plugins = masterPlugins.getPlugins();

                if (plugins.isEmpty())
                    break;

                plugins.getLast()->removeFromParent();
            }

            return edit;
        }

        //==============================================================================
        void fillWithMidiFile (Edit& edit, const juce::File& file, const Edit* editToMatch, bool tempoMatch,
                               bool* couldMatchTempo, const juce::Array<AudioTrack*>& tracks,
                               const juce::ValueTree& midiPreviewPlugin, const juce::ValueTree& midiDrumPreviewPlugin,
                               bool forceMidiToDrums)
        {
            juce::FileInputStream in (file);
            juce::MidiFile midiFile;

            if (! in.openedOk() || ! midiFile.readFrom (in))
                return;

            midiFile.convertTimestampTicksToSeconds();

            juce::MidiMessageSequence merged;

            for (int i = 0; i < midiFile.getNumTracks(); ++i)
                merged.addSequence (*midiFile.getTrack (i), 0.0, 0.0, 1000000.0);

            merged.updateMatchedPairs();

            int numNoteOns = 0, numDrumNoteOns = 0;

            for (auto* event : merged)
            {
                if (event->message.isNoteOn())
                {
                    ++numNoteOns;

                    if (event->message.getChannel() == 10)
                        ++numDrumNoteOns;
                }
            }

            const bool drums = forceMidiToDrums || numDrumNoteOns > 0.9 * numNoteOns;
            auto& track = *tracks[drums ? 2 : 1];

            auto* clip = insertMIDIClip (track, TRANS ("New MIDI Clip"), fromZero (1.0));

            if (clip == nullptr)
                return;

            addInstrument (track, drums, midiPreviewPlugin, midiDrumPreviewPlugin);

            double fileBpm = 120.0;

            for (auto* event : merged)
            {
                if (event->message.isTempoMetaEvent())
                {
                    fileBpm = 240.0 / (event->message.getTempoSecondsPerQuarterNote() * 4.0);
                    break;
                }
            }

            setFirstTempo (edit, fileBpm);

            auto& list = clip->getSequence();
            const auto channel = juce::jlimit (1, 16, list.getMidiChannel().getChannelNumber());

            for (auto* event : merged)
                if (event->message.getRawDataSize() > 0 && event->message.getRawData()[0] < 0xf0)
                    event->message.setChannel (channel);

            list.importFromSequence (merged, &edit, clip->getPosition().getStartOfSource(), &edit.getUndoManager());
            clip->changed();

            const double fileLength = merged.getNumEvents() > 0 ? merged.getEndTime() : 0.0;

            if (tempoMatch && editToMatch != nullptr)
            {
                setFirstTempo (edit, getTempoToMatch (*editToMatch));

                if (couldMatchTempo != nullptr)
                    *couldMatchTempo = true;
            }

            auto length = fileLength;

            if (auto* first = edit.getTempoSequence().getTempo (0))
                length = fileBpm / first->bpm.get() * fileLength;

            if (length < 0.001)
                length = 2.0;

            clip->setPosition ({ fromZero (length), TimeDuration() });
            edit.getTransport().setLoopRange (fromZero (length));
        }

        void fillWithAudioFile (Edit& edit, const juce::File& file, const Edit* editToMatch,
                                bool tempoMatch, bool pitchMatch, bool* couldMatchTempo, AudioTrack& track)
        {
            const AudioFile audioFile (edit.engine, file);
            auto fileLength = audioFile.getLength();

            auto* clip = dynamic_cast<WaveAudioClip*> (insertNewClip (track, TrackItem::Type::wave,
                                                                      TRANS ("New Audio Clip"), fromZero (1.0)));

            if (clip == nullptr)
                return;

            clip->state.setProperty (IDs::proxyAllowed, false, nullptr);
            clip->state.setProperty (IDs::source, file.getFullPathName(), nullptr);
            clip->setCurrentSourceFile (file);

            if (editToMatch != nullptr)
            {
                if (tempoMatch || pitchMatch)
                {
                    clip->loopInfo = audioFile.getInfo().loopInfo;
                    clip->state.setProperty (IDs::elastiqueMode, elastiqueProMode, nullptr);

                    if (clip->isLooping() && ! clip->canLoop())
                        clip->disableLooping();

                    tellBehaviourOfNewClip (*clip);
                }

                const auto bpmToMatch = getTempoToMatch (*editToMatch);

                if (tempoMatch)
                {
                    setFirstTempo (edit, bpmToMatch);
                    tellBehaviourOfNewClip (*clip);
                    edit.changeTimecodeFormat (editToMatch->getTimecodeFormat());

                    if (audioFile.getLengthInSamples() > 0 && clip->loopInfo.getNumBeats() > 0)
                    {
                        fileLength = fileLength * clip->loopInfo.getBeatsPerSecond (audioFile.getInfo()) * 60.0 / bpmToMatch;
                        clip->state.setProperty (IDs::autoTempo, true, nullptr);

                        if (couldMatchTempo != nullptr)
                            *couldMatchTempo = true;
                    }
                }

                if (pitchMatch)
                {
                    auto* ownPitch = edit.getPitchSequence().getPitchAt (TimePosition());
                    auto* pitchToMatch = editToMatch->getPitchSequence().getPitchAt (TimePosition());

                    if (ownPitch != nullptr && pitchToMatch != nullptr)
                        ownPitch->setPitch (juce::jlimit (0, 127, pitchToMatch->pitch.get()));

                    tellBehaviourOfNewClip (*clip);
                    edit.getPitchSequence().copyFrom (editToMatch->getPitchSequence());
                    clip->state.setProperty (IDs::autoPitch, clip->loopInfo.getRootNote() != -1, nullptr);
                }
            }

            clip->setPosition ({ fromZero (fileLength), TimeDuration() });
            edit.getTransport().setLoopRange (fromZero (fileLength));
        }

        //==============================================================================
        juce::ValueTree decodeClipPreset (const juce::ValueTree& preset)
        {
            juce::MemoryBlock data;

            if (! data.fromBase64Encoding (preset[IDs::state].toString()))
                return {};

            auto clipState = quellmark_utilities::readValueTreeFromData (data.getData(), data.getSize());

            // Presets written by older versions may hold a clip of an older layout.
            return clipState.isValid() ? OldEditConversion::convertState (clipState) : clipState;
        }

        bool isDrumClip (Clip& clip, bool forceMidiToDrums)
        {
            if (dynamic_cast<StepClip*> (&clip) != nullptr)
                return true;

            if (auto* midiClip = dynamic_cast<MidiClip*> (&clip))
                return forceMidiToDrums || midiClip->getSequence().getMidiChannel().getChannelNumber() == 10;

            return false;
        }

        /** The time of the beat from the tempo section in force there (its start time
            plus whole beats at its rate), as the progression preview has always done. */
        double getTimeOfBeatFromSections (Edit& edit, double beat)
        {
            const auto& sections = edit.getTempoSequence().getTempoSections().sections;

            if (sections.empty())
                return beat * 0.5;

            const auto* section = &sections.front();

            for (auto& s : sections)
                if (s.startBeat <= beat)
                    section = &s;

            return section->startTime + (beat - section->startBeat) * section->beatDuration;
        }

        void fillWithPattern (Edit& edit, const juce::ValueTree& preset, AudioTrack& track)
        {
            double end = 0.0;

            if (preset.hasType (IDs::PROGRESSION) || preset.hasType (IDs::BASSPATTERN))
                end = getTimeOfBeatFromSections (edit, patternLengthBeats);
            else if (preset.hasType (IDs::CHORDPATTERN))
                end = edit.getTempoSequence().toTime (BeatPosition::fromUnits (patternLengthBeats)).inUnits();
            else
                return;

            edit.getTransport().setLoopRange (fromZero (end));

            auto* clip = insertMIDIClip (track, TRANS ("New MIDI Clip"), fromZero (end));

            if (clip == nullptr)
                return;

            auto* generator = clip->getPatternGenerator();

            if (generator == nullptr)
                return;

            generator->octave = 6;

            if (preset.hasType (IDs::PROGRESSION))
            {
                generator->mode = (int) PatternGenerator::Mode::chords;
                generator->copyProgressionFrom (preset);
            }
            else if (preset.hasType (IDs::BASSPATTERN))
            {
                generator->mode = (int) PatternGenerator::Mode::bass;
                generator->setChordProgression ({ "i" });
                generator->setBassPatternState (preset.createCopy());
            }
            else
            {
                generator->mode = (int) PatternGenerator::Mode::chords;
                generator->setChordProgression ({ "i" });
                generator->setChordPatternState (preset.createCopy());
            }

            generator->generatePattern();
        }
    }

    //==============================================================================
    std::unique_ptr<Edit> Edit::createEditForPreviewingFile (Engine& engine, const juce::File& file, const Edit* editToMatch,
                                                             bool tempoMatch, bool pitchMatch, bool* couldMatchTempo,
                                                             juce::ValueTree midiPreviewPlugin,
                                                             juce::ValueTree midiDrumPreviewPlugin,
                                                             bool forceMidiToDrums,
                                                             std::unique_ptr<Edit> editToUpdate)
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD

        juce::Array<AudioTrack*> tracks;
        auto edit = startPreviewEdit (engine, std::move (editToUpdate), 3, couldMatchTempo, tracks);

        if (edit == nullptr)
            return {};

        if (file.hasFileExtension (juce::String ("*.midi;*.mid").removeCharacters ("*")))
            fillWithMidiFile (*edit, file, editToMatch, tempoMatch, couldMatchTempo, tracks,
                              midiPreviewPlugin, midiDrumPreviewPlugin, forceMidiToDrums);
        else
            fillWithAudioFile (*edit, file, editToMatch, tempoMatch, pitchMatch, couldMatchTempo, *tracks[0]);

        return edit;
    }

    std::unique_ptr<Edit> Edit::createEditForPreviewingPreset (Engine& engine, juce::ValueTree preset, const Edit* editToMatch,
                                                               bool tempoMatch, bool* couldMatchTempo,
                                                               juce::ValueTree midiPreviewPlugin,
                                                               juce::ValueTree midiDrumPreviewPlugin,
                                                               bool forceMidiToDrums,
                                                               std::unique_ptr<Edit> editToUpdate)
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD

        juce::Array<AudioTrack*> tracks;
        auto edit = startPreviewEdit (engine, std::move (editToUpdate), 2, couldMatchTempo, tracks);

        if (edit == nullptr)
            return {};

        auto& trackA = *tracks[0];
        auto& trackB = *tracks[1];

        double contentBpm = 120.0;
        bool clipCameFromPreset = false;

        if (Clip::isClipState (preset))
        {
            auto clipState = decodeClipPreset (preset);

            if (clipState.isValid())
            {
                EditItemID::remapIDs (clipState, nullptr, *edit);
                clipCameFromPreset = insertClipWithState (trackA, clipState) != nullptr;

                contentBpm = (double) clipState.getProperty (IDs::bpm, 0.0);

                if (contentBpm < 20.0)
                    contentBpm = 120.0;
            }
        }

        auto* previewTrack = &trackA;
        bool drums = false;

        if (auto* clip = trackA.getClips().getFirst())
        {
            drums = isDrumClip (*clip, forceMidiToDrums);

            if (drums)
            {
                clip->moveTo (trackB);
                previewTrack = &trackB;
            }
        }

        addInstrument (*previewTrack, drums, midiPreviewPlugin, midiDrumPreviewPlugin);

        auto* previewClip = previewTrack->getClips().getFirst();
        double contentLength = previewClip != nullptr ? previewClip->getPosition().getLength().inUnits() : 1.0;
        double editBpm = 120.0;

        if (tempoMatch && editToMatch != nullptr)
        {
            editBpm = getTempoToMatch (*editToMatch);
            setFirstTempo (*edit, editBpm);

            if (couldMatchTempo != nullptr)
                *couldMatchTempo = true;

            auto* ownPitch = edit->getPitchSequence().getPitchAt (TimePosition());

            if (auto* pitchToMatch = editToMatch->getPitchSequence().getPitchAt (seconds (0.01)); ownPitch != nullptr && pitchToMatch != nullptr)
            {
                ownPitch->setPitch (juce::jlimit (0, 127, pitchToMatch->pitch.get()));
                ownPitch->scale = pitchToMatch->scale.get();
            }
        }

        if (clipCameFromPreset && previewClip != nullptr)
        {
            contentLength = contentLength * contentBpm / editBpm;
            previewClip->setStart (TimePosition(), false, true);
            previewClip->setEnd (previewClip->getPosition().getStart() + TimeDuration::fromUnits (contentLength), true);
            edit->getTransport().setLoopRange (fromZero (contentLength));
        }

        fillWithPattern (*edit, preset, *previewTrack);
        return edit;
    }

    std::unique_ptr<Edit> Edit::createEditForPreviewingClip (Clip& clip)
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD

        auto& sourceEdit = clip.edit;
        auto edit = createEmptyInteractiveEdit (sourceEdit.engine);
        edit->setTempDirectory (sourceEdit.getTempDirectory (false));

        edit->ensureNumberOfAudioTracks (1);
        edit->getTempoSequence().state.copyPropertiesAndChildrenFrom (sourceEdit.getTempoSequence().state, nullptr);
        edit->getPitchSequence().copyFrom (sourceEdit.getPitchSequence());
        edit->changeTimecodeFormat (sourceEdit.getTimecodeFormat());
        edit->isPreviewEdit = true;

        if (auto* track = getFirstAudioTrack (*edit))
            if (auto* newClip = insertClipWithState (*track, clip.state.createCopy()))
                if (dynamic_cast<MidiClip*> (newClip) != nullptr)
                    track->getOutput().setOutputToDefault (true);

        return edit;
    }

    std::unique_ptr<Edit> Edit::createSingleTrackEdit (Engine& engine)
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD

        auto edit = createEmptyInteractiveEdit (engine);
        edit->ensureNumberOfAudioTracks (1);

        if (auto* track = getFirstAudioTrack (*edit))
            track->getOutput().setOutputToDefault (false);

        return edit;
    }
}
