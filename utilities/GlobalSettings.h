#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include "utilities/FileWatcher.h"

namespace quellmark_utilities
{

/** A small tree of named properties in one XML file that several processes of the
    same user read and write at the same time.

    Every change is written at once; a change made to the file elsewhere is merged
    into the tree within about a second. A system-wide lock named after the file's
    path serialises access between the processes.
*/
class GlobalSettings  : private juce::ValueTree::Listener,
                        private FileWatcher::Listener
{
public:
    explicit GlobalSettings (const juce::File& settingsFile);
    ~GlobalSettings() override;

    void setProperty (const juce::Identifier& name, const juce::var& value);

    /** A copy of the property, or a void var when it is missing. */
    juce::var getProperty (const juce::Identifier& name);

    /** The usual place of such a file: the user's application-data folder, then the
        folder and file names given.
    */
    static juce::File getSettingsFile (const juce::String& folderName, const juce::String& fileName);

    /** The name of the system-wide lock for a settings file. */
    static juce::String getLockName (const juce::File& settingsFile);

private:
    void save();
    void reload();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { save(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override               { save(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override        { save(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override                { save(); }
    void valueTreeParentChanged (juce::ValueTree&) override                              { save(); }
    void valueTreeRedirected (juce::ValueTree&) override                                 { save(); }
    void fileChanged() override                                                          { reload(); }

    const juce::File file;
    FileWatcher watcher;
    juce::ValueTree state;
    juce::InterProcessLock lock;
    bool isReloading = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettings)
};

} // namespace quellmark_utilities
