#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/selection/SelectableList.h"
#include "engine/utilities/Time.h"

#include <memory>

namespace quellmark::engine
{

class Clip;
class Clipboard;
class Edit;
class Plugin;
class PluginWindowState;
class Project;
class RackType;
class SelectionManager;
class ThreadPoolJobWithProgress;
class TimecodeSnapType;
class Track;
class TransportControl;

//==============================================================================
/**
    Everything the engine needs from the user interface. The application derives
    from this and overrides what it shows; every operation has a default so that
    an engine without an application runs: questions get neutral answers and
    messages appear as bubbles over the top-level window.

    All of it is called on the message thread.
*/
class UIBehaviour
{
public:
    UIBehaviour() = default;
    virtual ~UIBehaviour() = default;

    //==============================================================================
    virtual Edit* getLastFocusedEdit();
    virtual Edit* getFocusedEdit();
    virtual juce::Array<Edit*> getAllOpenEdits();
    virtual bool isEditVisibleOnScreen (Edit&);

    /** Closes every open edit of a project; returns whether all of them closed. */
    virtual bool closeEditsOfProject (Project&);
    virtual void projectItemsChanged();

    virtual SelectionManager* getFocusedSelectionManager();
    virtual SelectionManager* getSelectionManagerForRack (RackType&);

    /** Pastes the clipboard's content at the focused selection; returns whether
        anything was pasted. */
    virtual bool paste (const Clipboard&);

    /** The project shown in the projects view, or null. */
    virtual juce::ReferenceCountedObjectPtr<Project> getSelectedProject();

    virtual void projectListChanged();

    //==============================================================================
    virtual juce::ApplicationCommandManager* getApplicationCommandManager();
    virtual void getAllCommands (juce::Array<juce::CommandID>&);
    virtual void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&);
    virtual bool performCommand (const juce::ApplicationCommandTarget::InvocationInfo&);

    //==============================================================================
    virtual std::unique_ptr<juce::Component> createPluginWindow (PluginWindowState&);
    virtual void recreatePluginWindowContent (Plugin&);

    /** Lets the user pick a plugin of a kind (2: effects) for the edit; null when the
        user cancels. None is offered by default. */
    virtual juce::ReferenceCountedObjectPtr<Plugin> choosePlugin (int pluginKind, Edit&);

    virtual void newTrackCreated (Track&);

    virtual std::unique_ptr<juce::AudioThumbnailBase> createAudioThumbnail (int sourceSamplesPerThumbnailSample,
                                                                            juce::AudioFormatManager&,
                                                                            juce::AudioThumbnailCache&);

    //==============================================================================
    virtual void showWarningAlert (const juce::String& title, const juce::String& message);
    virtual bool showOkCancelAlertBox (const juce::String& title, const juce::String& message,
                                       const juce::String& ok = {}, const juce::String& cancel = {});

    /** An OK/Cancel question with a tick box (off at first) and a note below it;
        returns true when the user confirms, and leaves the box's final state in
        toggleState. Without modal loops, or with no window on screen, nothing is shown
        and the answer is Cancel. */
    virtual bool showOkCancelAlertBoxWithToggle (const juce::String& title, const juce::String& message,
                                                 const juce::String& toggleText, const juce::String& note,
                                                 bool& toggleState);

    /** Returns 1 for yes, 2 for no and 0 for cancel. */
    virtual int showYesNoCancelAlertBox (const juce::String& title, const juce::String& message,
                                         const juce::String& yes = {}, const juce::String& no = {},
                                         const juce::String& cancel = {});

    /** A short message shown as a bubble over the top-level window. */
    virtual void showInfoMessage (const juce::String& message);
    virtual void showWarningMessage (const juce::String& message);

    virtual void uiNotificationWithoutCaller();

    /** Shows a background job's progress while it runs. */
    virtual void runTaskWithProgressBar (ThreadPoolJobWithProgress&);

    //==============================================================================
    virtual bool getDisplaySwitch();
    virtual void setDisplaySwitch (bool);
    virtual bool areClipThumbnailsVisible();

    virtual void showSafeRecordDialog (TransportControl&);
    virtual void hideSafeRecordDialog();

    //==============================================================================
    virtual void showProjectsPage();
    virtual void showSettingsPage();
    virtual void showEditPage();
    virtual void toggleVideoWindow();
    virtual void toggleInputsView();
    virtual void togglePluginsView();
    virtual void toggleMixer (bool floating);
    virtual void toggleMidiEditor (bool floating);
    virtual void toggleTrackEditor (bool zoomToFit);
    virtual void showSearchPanel();
    virtual void showActionsPanel();
    virtual void toggleControlsAndSidePanels();
    virtual void toggleScrollWhenPlaying();
    virtual bool isScrollWhenPlaying();
    virtual void performQuickAction (int index);
    virtual void scrollTracksUp();
    virtual void scrollTracksDown();
    virtual void scrollTracksLeft();
    virtual void scrollTracksRight();

    //==============================================================================
    /** Moves the given clips one step in the direction named by the command text
        ("left", "right", "up" or "down"). */
    virtual void nudgeSelectedItems (const TimecodeSnapType&, const juce::String& commandText,
                                     SelectionManager&, const juce::Array<Clip*>& selectedClips,
                                     bool moveAutomationToo);

    /** Nudges the selection of the focused edit with its transport's snap settings. */
    virtual void nudgeSelected (const juce::String& commandText);

    /** Nudges the focused selection's clips, or its automation points when no clip is selected. */
    virtual void nudgeSelectedWithSettings (const TimecodeSnapType&, const juce::String& commandText,
                                            bool moveAutomationToo);

    virtual void stopPreviewPlayback();
    virtual void resetOverloads();
    virtual void resetPeaks();

    virtual void zoomHorizontally (float amount);
    virtual void zoomTracksVertically (float amount);
    virtual void zoomToSelection();
    virtual void zoomToFitHorizontally();
    virtual void zoomToFitMidi();

    /** Where commands that act at the edit cursor act: by default the play head. */
    virtual TimePosition getEditingPosition (Edit&);

    /** The marked range that commands act on: by default the loop points, in order. */
    virtual TimeRange getEditingTimeRange (Edit&);

    virtual juce::Array<Track*> getSelectedTracks (Edit&);

    /** The selection with the items linked to it added; the default adds nothing. */
    virtual SelectableList expandSelection (const SelectableList&);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIBehaviour)
};

} // namespace quellmark::engine
