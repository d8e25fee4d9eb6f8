#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include "utilities/FileSystemWatcher.h"
#include <functional>
#include <set>

namespace quellmark_utilities
{

/** A set of strings kept in a text file, one per line, sorted and without repeats.

    Every change is saved at once; a change made to the file by another process or
    another list is loaded again. Listeners hear of every change of the content.
    Used on the message thread only.
*/
class FavouritesList  : public juce::ChangeBroadcaster,
                        private FileSystemWatcher::Listener,
                        private juce::AsyncUpdater
{
public:
    explicit FavouritesList (const juce::File& file);
    ~FavouritesList() override;

    /** False for an empty item. */
    bool contains (const juce::String& item) const;

    /** Adds or removes one item; an empty item changes nothing. */
    void setFavourite (const juce::String& item, bool add);

    const juce::File& getFile() const noexcept  { return file; }

    /** Called after every change of the content. */
    std::function<void()> onChanged;

private:
    void load();
    void save();
    void notifyChange();

    void fileChanged (const juce::File&, FileSystemWatcher::FileSystemEvent) override;
    void handleAsyncUpdate() override;

    const juce::File file;
    juce::int64 lastModified = 0;
    FileSystemWatcher folderWatcher;
    std::set<juce::String> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavouritesList)
};

} // namespace quellmark_utilities
