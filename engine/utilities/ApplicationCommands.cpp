#include "engine/utilities/ApplicationCommands.h"

#include "engine/model/clips/MarkerClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditFileOperations.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/MarkerManager.h"
#include "engine/model/edit/PitchSequence.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimecodeDisplayFormat.h"
#include "engine/model/edit/TimecodeSnapType.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/playback/TransportControl.h"
#include "engine/project/Project.h"
#include "engine/selection/Clipboard.h"
#include "engine/selection/ClipboardClips.h"
#include "engine/selection/ClipboardProjectItems.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/identifiers/TransportIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quellmark::engine::ApplicationCommands
{
    namespace
    {
        // The commands reach the user interface only through the first engine; with
        // none there is nobody to act for.
        UIBehaviour* getUIBehaviour()
        {
            if (Engine::getEngines().isEmpty())
                return nullptr;

            return &Engine::getFirstEngineUIBehaviour();
        }

        Edit* getFocusedEdit()
        {
            if (auto ui = getUIBehaviour())
                return ui->getLastFocusedEdit();

            return nullptr;
        }

        SelectionManager* getFocusedSelectionManager()
        {
            if (auto ui = getUIBehaviour())
                return ui->getFocusedSelectionManager();

            return nullptr;
        }

        TransportControl* getFocusedTransport()
        {
            if (auto edit = getFocusedEdit())
                return &edit->getTransport();

            return nullptr;
        }

        template <typename Function>
        void withUI (Function&& f)
        {
            if (auto ui = getUIBehaviour())
                f (*ui);
        }

        /** Runs the function with the focused manager and its edit, when both exist. */
        template <typename Function>
        void withFocusedManagerAndEdit (Function&& f)
        {
            if (auto manager = getFocusedSelectionManager())
                if (auto edit = manager->getEdit())
                    f (*manager, *edit);
        }

        void flipProperty (juce::ValueTree tree, const juce::Identifier& property, bool defaultValue)
        {
            if (tree.isValid())
                tree.setProperty (property, ! (bool) tree.getProperty (property, defaultValue), nullptr);
        }

        void showCopiedMessage()
        {
            withUI ([] (UIBehaviour& ui) { ui.showInfoMessage (TRANS ("Copied to clipboard")); });
        }

        bool isMouseButtonDown()
        {
            return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
        }

        void startRecording (TransportControl& transport)
        {
            transport.record (true);
        }

        void movePlayHead (const std::function<TimePosition (Edit&, TimePosition)>& getNewPosition)
        {
            if (auto edit = getFocusedEdit())
            {
                auto& transport = edit->getTransport();
                transport.setPosition (getNewPosition (*edit, transport.getPosition()));
            }
        }

        // The span of everything selected in any live manager of the edit.
        TimeRange getRangeOfAllSelectedItems (Edit& edit)
        {
            SelectableList all;

            for (auto manager : edit.getSelectionManagers())
                for (auto s : manager->getSelectedObjects())
                    if (! all.contains (s))
                        all.add (s);

            return getTimeRangeOfSelectedItems (all);
        }

        constexpr double cursorTolerance = 0.001;
        constexpr int maximumTempoOrTimeSigPoints = 128;

        /** The editing position moved to the nearest beat. */
        TimePosition getBeatNearestEditingPosition (UIBehaviour& ui, Edit& edit)
        {
            auto& sequence = edit.getTempoSequence();
            const auto position = ui.getEditingPosition (edit);
            const TimecodeSnapType oneBeat { TimecodeType::barsBeats, 9 };
            return oneBeat.roundTime (position, sequence, 0.4999999999, sequence.hasTripletsAt (position));
        }

        template <typename CountFunction, typename InsertFunction>
        void insertTempoOrTimeSigAtCursor (CountFunction&& countExisting, InsertFunction&& insert,
                                           const char* tooManyTitle, const char* tooManyMessage,
                                           const char* tooCloseMessage)
        {
            auto ui = getUIBehaviour();

            if (ui == nullptr)
                return;

            withFocusedManagerAndEdit ([&] (SelectionManager& manager, Edit& edit)
            {
                if (countExisting (edit.getTempoSequence()) >= maximumTempoOrTimeSigPoints)
                {
                    ui->showWarningAlert (TRANS (tooManyTitle), TRANS (tooManyMessage));
                    return;
                }

                if (auto* inserted = insert (edit, getBeatNearestEditingPosition (*ui, edit)))
                    manager.select (inserted);
                else
                    ui->showWarningMessage (TRANS (tooCloseMessage) + "...");
            });
        }
    }

    //==============================================================================
    void copySelectedItems()
    {
        if (auto manager = getFocusedSelectionManager())
            if (manager->copySelected())
                showCopiedMessage();
    }

    void cutSelected()
    {
        if (auto manager = getFocusedSelectionManager())
            if (manager->cutSelected())
                showCopiedMessage();
    }

    void pasteClipboardIntoFocusedTarget()
    {
        auto ui = getUIBehaviour();
        auto clipboard = Clipboard::getInstance();

        if (ui == nullptr || clipboard == nullptr)
            return;

        if (ui->paste (*clipboard))
            return;

        if (auto project = ui->getSelectedProject())
            if (auto items = dynamic_cast<const Clipboard::ProjectItems*> (clipboard->getContent()))
                if (items->addToProject (*project))
                    return;

        // A paste that lands nowhere must not pass in silence.
        ui->showWarningMessage (TRANS ("No suitable target for pasting the items on the clipboard!"));
    }

    bool pasteInserting()
    {
        auto manager = getFocusedSelectionManager();
        auto clipboard = Clipboard::getInstance();

        if (manager == nullptr || clipboard == nullptr || manager->getEdit() == nullptr || manager->insertPoint == nullptr)
            return false;

        if (auto clips = dynamic_cast<const Clipboard::Clips*> (clipboard->getContent()))
        {
            // Pasting works on fresh copies and leaves the content as it is.
            return clips->pasteInsertingSpace (*manager->getEdit(), *manager->insertPoint, manager);
        }

        return false;
    }

    void deleteSelectedItems()
    {
        if (isMouseButtonDown())
            return;

        if (auto manager = getFocusedSelectionManager())
            manager->deleteSelected();
    }

    void deleteMarkedRegionOfSelectedClips()
    {
        withFocusedManagerAndEdit ([] (SelectionManager& manager, Edit& edit)
        {
            const auto range = edit.getEngine().getUIBehaviour().getEditingTimeRange (edit);
            const auto selection = manager.getSelectedObjects();
            const bool holdsTrack = std::any_of (selection.begin(), selection.end(),
                                                 [] (Selectable* s) { return dynamic_cast<Track*> (s) != nullptr; });

            if (holdsTrack)
                deleteRegionOfTracks (edit, range, true, false, &manager);
            else
                deleteRegionOfSelectedClips (manager, range, false, false);
        });
    }

    void splitClips()
    {
        withFocusedManagerAndEdit ([] (SelectionManager& manager, Edit& edit)
        {
            auto& ui = edit.getEngine().getUIBehaviour();
            auto selection = manager.getSelectedObjects();

            for (auto rightHandPart : splitClipsAt (ui.expandSelection (selection), ui.getEditingPosition (edit)))
                if (! selection.contains (rightHandPart))
                    selection.add (rightHandPart);

            manager.selectOnly (selection);
        });
    }

    //==============================================================================
    void startPlayback()
    {
        if (auto transport = getFocusedTransport())
        {
            transport->state.setProperty (IDs::justSendMMCIfEnabled, true, nullptr);
            transport->state.setProperty (IDs::playing, true, nullptr);
        }
    }

    void stopPlayback()
    {
        if (auto transport = getFocusedTransport())
            transport->stop (false, false, true, juce::ModifierKeys::currentModifiers.isCtrlDown());
    }

    void startStopPlayback()
    {
        if (auto transport = getFocusedTransport())
        {
            if (transport->isPlaying())
                stopPlayback();
            else
                startPlayback();
        }
    }

    void record()
    {
        auto transport = getFocusedTransport();

        if (transport == nullptr)
            return;

        const bool wasRecording = transport->isRecording();
        transport->stop (false, false, true, false);

        // Pressed while recording, it stops and keeps the take.
        if (wasRecording)
            return;

        withUI ([] (UIBehaviour& ui) { ui.stopPreviewPlayback(); });
        startRecording (*transport);
    }

    void stopRecordingAndRestart()
    {
        if (auto transport = getFocusedTransport())
        {
            if (transport->isRecording())
            {
                transport->stop (true, true, true, false);
                startRecording (*transport);
            }
        }
    }

    void stopRecordingAndDiscard()
    {
        if (auto transport = getFocusedTransport())
            transport->stop (true, false, true, false);
    }

    void moveTransportToStart()
    {
        movePlayHead ([] (Edit& edit, TimePosition position)
        {
            const auto range = getRangeOfAllSelectedItems (edit);
            const auto target = range.getLength() > TimeDuration() ? range.getStart() : TimePosition();

            if (position < target + TimeDuration::fromUnits (cursorTolerance))
                return TimePosition();

            return target;
        });
    }

    void moveTransportToEnd()
    {
        movePlayHead ([] (Edit& edit, TimePosition position)
        {
            const auto range = getRangeOfAllSelectedItems (edit);
            const auto editEnd = TimePosition() + edit.getLength();
            const auto target = range.getLength() > TimeDuration() ? range.getEnd() : editEnd;

            if (position > target - TimeDuration::fromUnits (cursorTolerance))
                return editEnd;

            return target;
        });
    }

    void transportTabBack()
    {
        movePlayHead ([] (Edit& edit, TimePosition position)
        {
            return edit.getPreviousTimeOfInterest (position - TimeDuration::fromUnits (cursorTolerance));
        });
    }

    void transportTabForward()
    {
        movePlayHead ([] (Edit& edit, TimePosition position)
        {
            return edit.getNextTimeOfInterest (position + TimeDuration::fromUnits (cursorTolerance));
        });
    }

    void jumpToMarkIn()
    {
        movePlayHead ([] (Edit& edit, TimePosition) { return edit.getTransport().getLoopRange().getStart(); });
    }

    void jumpToMarkOut()
    {
        movePlayHead ([] (Edit& edit, TimePosition) { return edit.getTransport().getLoopRange().getEnd(); });
    }

    void jumpToNextMarker()
    {
        movePlayHead ([] (Edit& edit, TimePosition position)
        {
            if (auto marker = edit.getMarkerManager().getNextMarker (position))
                return marker->getPosition().getStart();

            return position;
        });
    }

    void jumpToPreviousMarker()
    {
        movePlayHead ([] (Edit& edit, TimePosition position)
        {
            if (auto marker = edit.getMarkerManager().getPreviousMarker (position))
                return marker->getPosition().getStart();

            return position;
        });
    }

    //==============================================================================
    void undo()
    {
        if (auto edit = getFocusedEdit())
            edit->undoOrRedo (true);
    }

    void redo()
    {
        if (auto edit = getFocusedEdit())
            edit->undoOrRedo (false);
    }

    bool saveEdit()
    {
        if (auto edit = getFocusedEdit())
            return EditFileOperations (*edit).save (true, true, false);

        return false;
    }

    bool saveEditAs()
    {
        if (auto edit = getFocusedEdit())
            return EditFileOperations (*edit).saveAs();

        return false;
    }

    void toggleLoop()
    {
        if (auto transport = getFocusedTransport())
            transport->looping = ! transport->looping.get();
    }

    void toggleSnap()
    {
        if (auto transport = getFocusedTransport())
            transport->snapToTimecode = ! transport->snapToTimecode.get();
    }

    void toggleClick()
    {
        if (auto edit = getFocusedEdit())
            flipProperty (edit->state.getChildWithName (IDs::CLICKTRACK), IDs::active, false);
    }

    void togglePunch()
    {
        if (auto transport = getFocusedTransport())
        {
            if (transport->isRecording())
                transport->stop (false, false, true, false);

            flipProperty (transport->state, IDs::recordPunchInOut, false);
        }
    }

    void toggleEndToEnd()
    {
        if (auto transport = getFocusedTransport())
            flipProperty (transport->state, IDs::endToEnd, true);
    }

    void toggleMidiTimecodeChase()
    {
        if (auto edit = getFocusedEdit())
            edit->enableTimecodeSync (! edit->isTimecodeSyncEnabled());
    }

    void cycleTimecodeFormat()
    {
        if (auto edit = getFocusedEdit())
        {
            const auto current = (int) getTimecodeTypeFromWord (edit->state.getProperty (IDs::timecodeFormat, "beats").toString());
            const auto next = current >= 0 && current <= 4 ? (current + 1) % 5 : current;
            edit->changeTimecodeFormat ({ (TimecodeType) next });
        }
    }

    void toggleBigMeters()
    {
        withUI ([] (UIBehaviour& ui) { ui.setDisplaySwitch (! ui.getDisplaySwitch()); });
    }

    void toggleFreezeOfSelectedTracks()
    {
        auto manager = getFocusedSelectionManager();

        if (manager == nullptr)
            return;

        juce::Array<AudioTrack*> tracks;

        for (auto s : manager->getSelectedObjects())
            if (auto track = dynamic_cast<AudioTrack*> (s))
                tracks.add (track);

        const bool anyFrozen = std::any_of (tracks.begin(), tracks.end(),
                                            [] (AudioTrack* t) { return t->isFrozen (Track::FreezeType::anyFreeze); });

        for (auto track : tracks)
        {
            if (! anyFrozen)
                track->setFrozen (true, Track::FreezeType::individualFreeze);
            else if (track->isFrozen (Track::FreezeType::groupFreeze))
                track->setFrozen (false, Track::FreezeType::groupFreeze);
            else if (track->isFrozen (Track::FreezeType::individualFreeze))
                track->setFrozen (false, Track::FreezeType::individualFreeze);
        }
    }

    void insertTempoChangeAtCursor()
    {
        insertTempoOrTimeSigAtCursor ([] (TempoSequence& sequence) { return sequence.getNumTempos(); },
                                      [] (Edit& e, TimePosition time) -> Selectable*
                                      {
                                          return e.getTempoSequence().insertTempo (time, &e.getUndoManager()).get();
                                      },
                                      "Can't insert tempo",
                                      "There are already too many tempos in this edit!",
                                      "Tempo changes must be further than 1 beat apart");
    }

    void insertTimeSigChangeAtCursor()
    {
        insertTempoOrTimeSigAtCursor ([] (TempoSequence& sequence) { return sequence.getNumTimeSigs(); },
                                      [] (Edit& e, TimePosition time) -> Selectable*
                                      {
                                          return e.getTempoSequence().addTimeSig (time, &e.getUndoManager()).get();
                                      },
                                      "Can't insert time signature",
                                      "There are already too many time signatures in this edit!",
                                      "Time signature changes must be further than 1 beat apart");
    }

    void insertPitchChangeAtCursor()
    {
        withFocusedManagerAndEdit ([] (SelectionManager& manager, Edit& edit)
        {
            const auto position = edit.getEngine().getUIBehaviour().getEditingPosition (edit);

            if (auto pitch = edit.getPitchSequence().insertPitch (position))
                manager.select (pitch);
        });
    }

    //==============================================================================
    void nudgeSelectionLeft()           { withUI ([] (UIBehaviour& ui) { ui.nudgeSelected ("left"); }); }
    void nudgeSelectionRight()          { withUI ([] (UIBehaviour& ui) { ui.nudgeSelected ("right"); }); }
    void zoomIn()                       { withUI ([] (UIBehaviour& ui) { ui.zoomHorizontally (0.2f); }); }
    void zoomOut()                      { withUI ([] (UIBehaviour& ui) { ui.zoomHorizontally (-0.2f); }); }
    void zoomTracksIn()                 { withUI ([] (UIBehaviour& ui) { ui.zoomTracksVertically (1.1f); }); }
    void zoomTracksOut()                { withUI ([] (UIBehaviour& ui) { ui.zoomTracksVertically (1.0f / 1.1f); }); }
    void zoomToFitHorizontally()        { withUI ([] (UIBehaviour& ui) { ui.zoomToFitHorizontally(); }); }
    void zoomToFitMidi()                { withUI ([] (UIBehaviour& ui) { ui.zoomToFitMidi(); }); }
    void scrollTracksUp()               { withUI ([] (UIBehaviour& ui) { ui.scrollTracksUp(); }); }
    void scrollTracksDown()             { withUI ([] (UIBehaviour& ui) { ui.scrollTracksDown(); }); }
    void scrollTracksLeft()             { withUI ([] (UIBehaviour& ui) { ui.scrollTracksLeft(); }); }
    void scrollTracksRight()            { withUI ([] (UIBehaviour& ui) { ui.scrollTracksRight(); }); }
    void toggleScrollWhenPlaying()      { withUI ([] (UIBehaviour& ui) { ui.toggleScrollWhenPlaying(); }); }
    void toggleVideoWindow()            { withUI ([] (UIBehaviour& ui) { ui.toggleVideoWindow(); }); }
    void showSearchPanel()              { withUI ([] (UIBehaviour& ui) { ui.showSearchPanel(); }); }
    void showActionsPanel()             { withUI ([] (UIBehaviour& ui) { ui.showActionsPanel(); }); }
}
