#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace quellmark_utilities
{

/** Watches folders and everything below them with the system's change notifications.

    Each folder is watched on a thread of its own; the changes it collects are reported
    to the listeners on the message thread, merged so that one file gets each kind of
    event at most once per delivery.
*/
class FileSystemWatcher
{
public:
    enum FileSystemEvent
    {
        fileCreated = 0,
        fileDeleted = 1,
        fileUpdated = 2,
        fileRenamedOldName = 3,
        fileRenamedNewName = 4
    };

    struct Listener
    {
        virtual ~Listener() = default;

        /** Called once per delivery, before the changes, with the watched folder. */
        virtual void folderChanged (const juce::File& folder)                  { juce::ignoreUnused (folder); }

        /** Called for each changed file (with its full path) in the order seen. */
        virtual void fileChanged (const juce::File& file, FileSystemEvent event) { juce::ignoreUnused (file, event); }
    };

    FileSystemWatcher();
    ~FileSystemWatcher();

    /** Watches the folder and everything below it until this watcher is destroyed.
        A folder that can't be opened is silently not watched; one added twice is
        watched twice.
    */
    void addFolder (const juce::File& folder);

    void addListener (Listener* listener)       { listeners.add (listener); }
    void removeListener (Listener* listener)    { listeners.remove (listener); }

private:
    class Impl;

    juce::ListenerList<Listener> listeners;
    juce::OwnedArray<Impl> folders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileSystemWatcher)
};

} // namespace quellmark_utilities
