#include "engine/selection/ClipboardProjectItems.h"
#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/midi/MidiList.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/EditClip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditInsertPoint.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectManager.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        constexpr double noBeat = 172800.0;

        ProjectItem::Ptr findItem (Engine& engine, ProjectItemID id)
        {
            return engine.getProjectManager().getProjectItem (id);
        }

        // The item, when its source file is named and exists.
        ProjectItem::Ptr findItemWithFile (Engine& engine, ProjectItemID id)
        {
            auto item = findItem (engine, id);

            if (item == nullptr)
                return {};

            const auto file = item->getSourceFile();

            if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
                return {};

            return item;
        }

        void importMidiTempoChanges (Edit& edit, TimePosition start, BeatPosition startBeat, BeatPosition endBeat,
                                     const juce::Array<double>& beats, const juce::Array<double>& bpms,
                                     const juce::Array<int>& numerators, const juce::Array<int>& denominators)
        {
            auto& sequence = edit.getTempoSequence();
            auto* um = &edit.getUndoManager();
            const auto margin = TimeDuration::fromUnits (0.001);

            sequence.removeTemposBetween ({ start - margin, sequence.toTime (endBeat) + margin }, true);

            for (int i = 0; i < beats.size(); ++i)
            {
                // Each conversion uses the map that already holds the changes before it.
                const auto time = sequence.toTime (startBeat + BeatDuration::fromUnits (beats[i]));

                if (auto* inForce = sequence.getTempoAt (time); inForce != nullptr && std::abs (inForce->bpm.get() - bpms[i]) > 0.001)
                    if (auto tempo = sequence.insertTempo (time, um))
                        tempo->set (tempo->startBeat.get(), bpms[i], tempo->curve.get(), true);

                sequence.flushPendingUpdates();
                const auto num = numerators[i], den = denominators[i];

                if (auto* sig = sequence.getTimeSigAt (time); sig != nullptr && (sig->numerator.get() != num || sig->denominator.get() != den))
                    if (auto newSig = sequence.addTimeSig (time, um))
                        newSig->setFromText (juce::String (num) + "/" + juce::String (den));
            }
        }

        TimePosition pasteMidiFile (Edit& edit, const juce::File& file, int& trackIndex, TimePosition start,
                                    bool importTempoChanges, int& numClipsMade)
        {
            CRASH_TRACER
            auto result = start;
            numClipsMade = 0;

            bool convertToExpression = false;

            // Asked even for a quiet paste: the answer changes what the clips hold.
            if (MidiList::isLikelyMpeFile (file))
                convertToExpression = edit.engine.getUIBehaviour().showOkCancelAlertBox (TRANS("Import as Note Expression?"),
                                          TRANS("This MIDI file looks like it contains multi-channel MPE data. Do you want to convert this to note expression or import as multiple clips?"),
                                          TRANS("Convert to Expression"), TRANS("Separate Clips"));

            juce::OwnedArray<MidiList> lists;
            juce::Array<double> tempoBeats, bpms;
            juce::Array<int> numerators, denominators;
            double lengthInBeats = 0.0;

            if (MidiList::readTracksFromFile (file, lists, tempoBeats, bpms, numerators, denominators,
                                              lengthInBeats, convertToExpression).failed())
                return result;

            auto& sequence = edit.getTempoSequence();
            const auto startBeat = sequence.toBeats (start);
            auto endBeat = startBeat + BeatDuration::fromUnits (lengthInBeats);

            for (auto* list : lists)
                endBeat = juce::jmax (endBeat, startBeat + list->getLastBeatPosition().toDuration());

            endBeat = startBeat + BeatDuration::fromUnits (std::ceil ((endBeat - startBeat).inUnits()));

            if (importTempoChanges && ! tempoBeats.isEmpty())
                importMidiTempoChanges (edit, start, startBeat, endBeat, tempoBeats, bpms, numerators, denominators);

            --trackIndex;
            double previousEnd = noBeat;

            for (auto* list : lists)
            {
                const auto first = list->isEmpty() ? noBeat : list->getFirstBeatPosition().inUnits();
                const auto last = list->getLastBeatPosition().inUnits();

                if (previousEnd > first)
                    ++trackIndex;

                previousEnd = juce::jmax (first + 1.0, last, (endBeat - startBeat).inUnits());

                juce::ValueTree clipState (IDs::MIDICLIP);
                clipState.setProperty (IDs::channel, list->getMidiChannel().getChannelNumber(), nullptr);
                clipState.appendChild (list->state, nullptr);

                auto track = findOrAddAudioTrackFrom (edit, trackIndex);

                if (track == nullptr)
                    break;

                const auto fileName = file.getFileName();
                const auto listName = list->getImportedMidiChannelName();
                const auto name = fileName.isEmpty() ? listName : listName + " - " + fileName;

                if (auto* clip = insertClipWithState (*track, clipState, name, TrackItem::Type::midi,
                                                      { sequence.toTimeRange ({ startBeat, endBeat }), {} },
                                                      DeleteExistingClips::no))
                {
                    if (convertToExpression)
                        if (auto* midiClip = dynamic_cast<MidiClip*> (clip))
                            midiClip->mpeMode = true;

                    result = juce::jmax (result, clip->getPosition().getEnd());
                    ++numClipsMade;
                }
            }

            return result;
        }

        // Moves the clip to the time its file says it was recorded at, when the file says so.
        void moveToBwavTimestamp (Clip& clip, Engine& engine, const juce::File& file)
        {
            const AudioFile audioFile (engine, file);
            const auto reference = audioFile.getMetadata()["bwav time reference"];
            const auto sampleRate = audioFile.getInfo().sampleRate;

            if (reference.isNotEmpty() && sampleRate > 0.0)
                clip.setStart (TimePosition::fromUnits ((double) reference.getLargeIntValue() / sampleRate), false, true);
        }

        // Asks whether several files go on one track or on separate ones, with a
        // "Snap to BWAV" toggle; returns {separateTracks, snapToBwav}.
        std::pair<bool, bool> askMultipleFilesWithBwavToggle()
        {
           #if JUCE_MODAL_LOOPS_PERMITTED
            auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
            std::unique_ptr<juce::AlertWindow> window (lf.createAlertWindow (TRANS("Add multiple files"),
                                                                              TRANS("Do you want to add multiple files to one track or to separate tracks?"),
                                                                              {}, {}, {}, juce::MessageBoxIconType::QuestionIcon, 0, nullptr));
            juce::ToggleButton snap (TRANS("Snap to BWAV"));
            snap.setSize (200, 20);
            window->addCustomComponent (&snap);
            window->addButton (TRANS("One track"), 0);
            window->addButton (TRANS("Separate tracks"), 1);

            const auto result = window->runModalLoop();
            return { result == 1, snap.getToggleState() };
           #else
            return { false, false };
           #endif
        }
    }

    //==============================================================================
    Clipboard::ProjectItems::ProjectItems (std::vector<CopiedProjectItem> i)
        : items (std::move (i))
    {
    }

    bool Clipboard::ProjectItems::pasteIntoEdit (const PasteOptions& options) const
    {
        auto& edit = options.edit;
        auto& engine = edit.engine;

        ProjectItemPasteChoices choices;
        choices.separateTracks = options.fileLayout == 1;

        if (! options.quiet)
            askProjectItemPasteChoices (engine, *this, choices);

        for (auto& entry : items)
        {
            if (auto item = findItem (engine, entry.itemID); item != nullptr && item->isEdit()
                 && item->getID() == edit.getProjectItemID())
            {
                if (! options.quiet)
                    engine.getUIBehaviour().showWarningAlert (TRANS("Can't Import Edit"),
                                                              TRANS("You can't paste an edit clip into itself!"));
                return false;
            }
        }

        Track::Ptr chosenTrack;
        TimePosition time;
        options.insertPoint.chooseInsertPoint (chosenTrack, time, false, options.selectionManager);

        if (chosenTrack == nullptr)
            return false;

        int index = chosenTrack->getIndexInEditTrackList();
        bool pastedAny = false;
        SelectableList newClips;

        for (auto& entry : items)
        {
            auto item = findItemWithFile (engine, entry.itemID);

            if (item == nullptr)
                continue;

            auto target = findOrAddAudioTrackFrom (edit, index);

            if (target == nullptr)
                continue;

            auto end = time;

            if (item->isMidi())
            {
                int numClips = 0;
                end = pasteMidiFile (edit, item->getSourceFile(), index, time, choices.importTempoChanges, numClips);
                pastedAny = pastedAny || numClips > 0;
            }
            else if (item->isWave())
            {
                item->verifyLength();
                const ClipPosition position { { time, time + TimeDuration::fromUnits (item->getLength()) }, {} };

                if (auto* clip = insertWaveClip (*target, item->getName(), item->getID(), position, DeleteExistingClips::no))
                {
                    if (choices.snapToBwav)
                        moveToBwavTimestamp (*clip, engine, item->getSourceFile());

                    end = clip->getPosition().getEnd();
                    newClips.add (clip);
                    pastedAny = true;
                }
            }
            else if (item->isEdit())
            {
                item->verifyLength();

                if (auto* clip = insertEditClip (*target, { time, time + TimeDuration::fromUnits (item->getLength()) }, item->getID()))
                {
                    end = clip->getPosition().getEnd();
                    newClips.add (clip);
                    pastedAny = true;
                }
            }

            // Items of other types paste nothing but still take their place in the layout.
            if (choices.separateTracks)
                ++index;
            else
                time = end;
        }

        if (! newClips.isEmpty() && options.selectionManager != nullptr)
            options.selectionManager->selectOnly (newClips);

        return pastedAny;
    }

    bool Clipboard::ProjectItems::addToProject (Project& target) const
    {
        for (auto& entry : items)
        {
            auto item = findItem (target.engine, entry.itemID);

            if (item == nullptr)
                continue;

            const auto description = item->getDescription().upToFirstOccurrenceOf ("|", false, false);

            if (auto newItem = target.createNewItem (item->getSourceFile(), item->getType(), item->getName(),
                                                     description, item->getCategory(), true))
                newItem->copyNameAndDescriptionFrom (*item);
        }

        return ! items.empty();
    }

    //==============================================================================
    void askProjectItemPasteChoices (Engine& engine, const Clipboard::ProjectItems& content, ProjectItemPasteChoices& choices)
    {
        int numWaves = 0, numStamped = 0;
        bool midiHasTempoChanges = false;

        for (auto& entry : content.items)
        {
            auto item = findItemWithFile (engine, entry.itemID);

            if (item == nullptr)
                continue;

            if (item->isWave())
            {
                ++numWaves;

                if (AudioFile (engine, item->getSourceFile()).getMetadata()["bwav time reference"].isNotEmpty())
                    ++numStamped;
            }
            else if (item->isMidi() && ! midiHasTempoChanges)
            {
                midiHasTempoChanges = MidiList::fileHasTempoEvents (item->getSourceFile());
            }
        }

        auto& ui = engine.getUIBehaviour();

        if (midiHasTempoChanges)
            choices.importTempoChanges = ui.showOkCancelAlertBox (TRANS("MIDI Clip"),
                                                                  TRANS("Do you want to import tempo and time signature changes from the MIDI clip?"),
                                                                  TRANS("Import"), TRANS("Ignore"));

        if (numWaves > 1 && numStamped == 0)
        {
            choices.separateTracks = ! ui.showOkCancelAlertBox (TRANS("Add multiple files"),
                                                                TRANS("Do you want to add multiple files to one track or to separate tracks?"),
                                                                TRANS("One track"), TRANS("Separate tracks"));
            choices.snapToBwav = false;
        }
        else if (numWaves > 1)
        {
            std::tie (choices.separateTracks, choices.snapToBwav) = askMultipleFilesWithBwavToggle();
        }
        else if (numWaves == 1 && numStamped == 1)
        {
            choices.snapToBwav = ui.showOkCancelAlertBox (TRANS("BWAV Clip"),
                                                          TRANS("Do you want clip placed at BWAV timestamp or cursor position?"),
                                                          TRANS("BWAV timestamp"), TRANS("Cursor position"));
        }
    }

    juce::ReferenceCountedObjectPtr<AudioTrack> findOrAddAudioTrackFrom (Edit& edit, int trackIndex)
    {
        const auto tracks = getAllTracks (edit);

        for (int i = juce::jmax (0, trackIndex); i < tracks.size(); ++i)
            if (auto* audioTrack = dynamic_cast<AudioTrack*> (tracks.getUnchecked (i)))
                return audioTrack;

        const auto preceding = tracks.isEmpty() ? EditItemID() : tracks.getLast()->itemID;
        return edit.insertNewAudioTrack (TrackInsertPoint (EditItemID(), preceding), nullptr);
    }

    TimePosition pasteMIDIFileIntoEdit (Edit& edit, const juce::File& midiFile, int& trackIndex,
                                        TimePosition start, bool importTempoChanges)
    {
        int numClips = 0;
        return pasteMidiFile (edit, midiFile, trackIndex, start, importTempoChanges, numClips);
    }
}
