#pragma once

namespace quellmark::engine
{
    //==============================================================================
    /**
        The user's everyday commands, acting on whatever the user works on: the focused
        edit, the focused selection manager and the editing position and range of the
        focused view, all found through the UIBehaviour of the first engine.

        The application's menus and key presses, scripts and control surfaces all call
        these, so a command does the same whichever way it arrives. A command does
        nothing (and the boolean ones return false) when there is no engine or the edit,
        selection manager or transport it needs is missing.

        Message thread only.
    */
    namespace ApplicationCommands
    {
        // Clipboard and selection
        void copySelectedItems();
        void cutSelected();
        void pasteClipboardIntoFocusedTarget();

        /** Pastes copied clips after first making room for them; true if it pasted. */
        bool pasteInserting();

        /** Deletes the selection, unless a mouse button is held down. */
        void deleteSelectedItems();
        void deleteMarkedRegionOfSelectedClips();

        /** Splits the selected clips at the editing position and selects both halves. */
        void splitClips();

        // Transport
        void startPlayback();
        void stopPlayback();
        void startStopPlayback();
        void record();
        void stopRecordingAndRestart();
        void stopRecordingAndDiscard();

        /** Pressed twice, each goes first to the selection's edge, then to the edit's. */
        void moveTransportToStart();
        void moveTransportToEnd();

        void transportTabBack();
        void transportTabForward();
        void jumpToMarkIn();
        void jumpToMarkOut();
        void jumpToNextMarker();
        void jumpToPreviousMarker();

        // The edit
        void undo();
        void redo();
        bool saveEdit();
        bool saveEditAs();

        void toggleLoop();
        void toggleSnap();
        void toggleClick();
        void togglePunch();
        void toggleEndToEnd();
        void toggleMidiTimecodeChase();

        /** Seconds, bars and beats, then the three frame rates, and round again. */
        void cycleTimecodeFormat();
        void toggleBigMeters();

        /** Unfreezes the selected audio tracks when any is frozen, else freezes them all. */
        void toggleFreezeOfSelectedTracks();

        void insertTempoChangeAtCursor();
        void insertTimeSigChangeAtCursor();
        void insertPitchChangeAtCursor();

        // The views
        void nudgeSelectionLeft();
        void nudgeSelectionRight();
        void zoomIn();
        void zoomOut();
        void zoomTracksIn();
        void zoomTracksOut();
        void zoomToFitHorizontally();
        void zoomToFitMidi();
        void scrollTracksUp();
        void scrollTracksDown();
        void scrollTracksLeft();
        void scrollTracksRight();
        void toggleScrollWhenPlaying();
        void toggleVideoWindow();
        void showSearchPanel();
        void showActionsPanel();
    }
}
