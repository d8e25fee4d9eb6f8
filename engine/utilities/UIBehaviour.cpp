#include "engine/utilities/UIBehaviour.h"
#include "engine/selection/Clipboard.h"
#include "engine/selection/SelectableClass.h"
#include "engine/selection/SelectionManager.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditInsertPoint.h"
#include "engine/playback/TransportControl.h"
#include "engine/project/Project.h"
#include "engine/plugins/Plugin.h"

namespace quellmark::engine
{

Edit* UIBehaviour::getLastFocusedEdit()                         { return nullptr; }
Edit* UIBehaviour::getFocusedEdit()                             { return nullptr; }
juce::Array<Edit*> UIBehaviour::getAllOpenEdits()               { return {}; }
bool UIBehaviour::isEditVisibleOnScreen (Edit&)                 { return true; }
bool UIBehaviour::closeEditsOfProject (Project&)                { return false; }
void UIBehaviour::projectItemsChanged()                         {}

SelectionManager* UIBehaviour::getFocusedSelectionManager()                 { return nullptr; }
SelectionManager* UIBehaviour::getSelectionManagerForRack (RackType&)       { return nullptr; }

bool UIBehaviour::paste (const Clipboard& clipboard)
{
    if (! clipboard.hasContent())
        return false;

    auto* selectionManager = getFocusedSelectionManager();

    if (selectionManager == nullptr)
        return false;

    // The class of the first selected object gets the first say.
    auto selection = selectionManager->getSelectedObjects();

    if (! selection.isEmpty())
        if (auto* selectableClass = selection.getSelectableClass (0))
            if (selectableClass->pasteClipboard (selection, selectionManager->editViewID))
                return true;

    // Otherwise the content finds its own place in the manager's edit.
    if (auto* edit = selectionManager->getEdit())
        if (auto* insertPoint = selectionManager->insertPoint)
            if (auto* content = clipboard.getContent())
                // Pasting works on fresh copies and leaves the content as it is.
                return content->pasteIntoEdit (*edit, *insertPoint, selectionManager);

    return false;
}

juce::ReferenceCountedObjectPtr<Project> UIBehaviour::getSelectedProject()  { return {}; }

void UIBehaviour::projectListChanged()                          {}

juce::ApplicationCommandManager* UIBehaviour::getApplicationCommandManager()                { return nullptr; }
void UIBehaviour::getAllCommands (juce::Array<juce::CommandID>&)                            {}
void UIBehaviour::getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&)           {}
bool UIBehaviour::performCommand (const juce::ApplicationCommandTarget::InvocationInfo&)    { return false; }

std::unique_ptr<juce::Component> UIBehaviour::createPluginWindow (PluginWindowState&)   { return {}; }
void UIBehaviour::recreatePluginWindowContent (Plugin&)                                 {}
void UIBehaviour::newTrackCreated (Track&)                                              {}

std::unique_ptr<juce::AudioThumbnailBase> UIBehaviour::createAudioThumbnail (int sourceSamplesPerThumbnailSample,
                                                                             juce::AudioFormatManager& formatManager,
                                                                             juce::AudioThumbnailCache& cache)
{
    return std::make_unique<juce::AudioThumbnail> (sourceSamplesPerThumbnailSample, formatManager, cache);
}

//==============================================================================
void UIBehaviour::showWarningAlert (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

bool UIBehaviour::showOkCancelAlertBox (const juce::String& title, const juce::String& message,
                                        const juce::String& ok, const juce::String& cancel)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, ok, cancel);
   #else
    juce::ignoreUnused (title, message, ok, cancel);
    return false;
   #endif
}

bool UIBehaviour::showOkCancelAlertBoxWithToggle (const juce::String& title, const juce::String& message,
                                                  const juce::String& toggleText, const juce::String& note,
                                                  bool& toggleState)
{
    toggleState = false;

   #if JUCE_MODAL_LOOPS_PERMITTED
    // Nothing is on screen to ask over (an engine running without its application).
    if (juce::TopLevelWindow::getNumTopLevelWindows() == 0)
        return false;

    juce::ToggleButton toggle (toggleText);     // outlives the window that shows it
    toggle.setSize (400, 20);

    juce::AlertWindow window (title, message, juce::MessageBoxIconType::QuestionIcon);
    window.addCustomComponent (&toggle);
    window.addTextBlock (note);
    window.addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton (TRANS ("Cancel"), 2, juce::KeyPress (juce::KeyPress::escapeKey));

    const bool confirmed = window.runModalLoop() == 1;
    toggleState = toggle.getToggleState();
    return confirmed;
   #else
    juce::ignoreUnused (title, message, toggleText, note);
    return false;
   #endif
}

int UIBehaviour::showYesNoCancelAlertBox (const juce::String& title, const juce::String& message,
                                          const juce::String& yes, const juce::String& no, const juce::String& cancel)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    return juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, yes, no, cancel);
   #else
    juce::ignoreUnused (title, message, yes, no, cancel);
    return 0;
   #endif
}

void UIBehaviour::showInfoMessage (const juce::String& message)
{
    juce::Desktop::getInstance();

    auto* window = juce::TopLevelWindow::getActiveTopLevelWindow();

    if (window == nullptr && juce::TopLevelWindow::getNumTopLevelWindows() > 0)
        window = juce::TopLevelWindow::getTopLevelWindow (0);

    if (window == nullptr)
        return;

    juce::AttributedString text;
    text.append (message);

    auto bubble = std::make_unique<juce::BubbleMessageComponent> (150);
    window->addChildComponent (*bubble);
    bubble->showAt (window->getLocalBounds().withSizeKeepingCentre (1, 1), text, 2000, true, true);

    // From here the bubble deletes itself once it has faded out (after two seconds,
    // or sooner when clicked).
    bubble.release();
}

void UIBehaviour::showWarningMessage (const juce::String& message)
{
    showInfoMessage (message);
}

juce::ReferenceCountedObjectPtr<Plugin> UIBehaviour::choosePlugin (int, Edit&)    { return {}; }
void UIBehaviour::uiNotificationWithoutCaller()                         {}
void UIBehaviour::runTaskWithProgressBar (ThreadPoolJobWithProgress&)   {}

//==============================================================================
bool UIBehaviour::getDisplaySwitch()                                { return false; }
void UIBehaviour::setDisplaySwitch (bool)                           {}
bool UIBehaviour::areClipThumbnailsVisible()                        { return true; }
void UIBehaviour::showSafeRecordDialog (TransportControl&)          {}
void UIBehaviour::hideSafeRecordDialog()                            {}

void UIBehaviour::showProjectsPage()                {}
void UIBehaviour::showSettingsPage()                {}
void UIBehaviour::showEditPage()                    {}
void UIBehaviour::toggleVideoWindow()               {}
void UIBehaviour::toggleInputsView()                {}
void UIBehaviour::togglePluginsView()               {}
void UIBehaviour::toggleMixer (bool)                {}
void UIBehaviour::toggleMidiEditor (bool)           {}
void UIBehaviour::toggleTrackEditor (bool)          {}
void UIBehaviour::showSearchPanel()                 {}
void UIBehaviour::showActionsPanel()                {}
void UIBehaviour::toggleControlsAndSidePanels()     {}
void UIBehaviour::toggleScrollWhenPlaying()         {}
bool UIBehaviour::isScrollWhenPlaying()             { return false; }
void UIBehaviour::performQuickAction (int)          {}
void UIBehaviour::scrollTracksUp()                  {}
void UIBehaviour::scrollTracksDown()                {}
void UIBehaviour::scrollTracksLeft()                {}
void UIBehaviour::scrollTracksRight()               {}

//==============================================================================
void UIBehaviour::nudgeSelectedItems (const TimecodeSnapType&, const juce::String&,
                                      SelectionManager&, const juce::Array<Clip*>&, bool)
{
}

void UIBehaviour::nudgeSelected (const juce::String&)
{
}

void UIBehaviour::nudgeSelectedWithSettings (const TimecodeSnapType&, const juce::String&, bool)
{
}

void UIBehaviour::stopPreviewPlayback()             {}
void UIBehaviour::resetOverloads()                  {}
void UIBehaviour::resetPeaks()                      {}
void UIBehaviour::zoomHorizontally (float)          {}
void UIBehaviour::zoomTracksVertically (float)      {}
void UIBehaviour::zoomToSelection()                 {}
void UIBehaviour::zoomToFitHorizontally()           {}
void UIBehaviour::zoomToFitMidi()                   {}

TimePosition UIBehaviour::getEditingPosition (Edit& edit)
{
    return edit.getTransport().getPosition();
}

TimeRange UIBehaviour::getEditingTimeRange (Edit& edit)
{
    return edit.getTransport().getLoopRange();
}

juce::Array<Track*> UIBehaviour::getSelectedTracks (Edit&)          { return {}; }

SelectableList UIBehaviour::expandSelection (const SelectableList& selection)
{
    return selection;
}

} // namespace quellmark::engine
