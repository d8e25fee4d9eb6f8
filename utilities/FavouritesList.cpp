#include "utilities/FavouritesList.h"
#include "utilities/FileWatcher.h"

namespace quellmark_utilities
{

FavouritesList::FavouritesList (const juce::File& f)
    : file (f)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        folder.createDirectory();

    load();

    folderWatcher.addFolder (folder);
    folderWatcher.addListener (this);
}

FavouritesList::~FavouritesList()
{
    JUCE_ASSERT_MESSAGE_THREAD
    folderWatcher.removeListener (this);
    cancelPendingUpdate();
}

bool FavouritesList::contains (const juce::String& item) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return item.isNotEmpty() && items.count (item) > 0;
}

void FavouritesList::setFavourite (const juce::String& item, bool add)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (item.isEmpty())
        return;

    if (add)
    {
        if (! items.insert (item).second)
            return;
    }
    else
    {
        if (items.erase (item) == 0)
            return;
    }

    notifyChange();
    save();
}

void FavouritesList::load()
{
    lastModified = FileWatcher::getLastWriteTime (file);

    const auto text = file.loadFileAsString();
    juce::StringArray lines;
    lines.addLines (text);

    // A line ending at the very end closes the last line; it doesn't start an empty one,
    // which would come back as a blank first line at the next save.
    if (text.endsWithChar ('\n') || text.endsWithChar ('\r'))
        lines.remove (lines.size() - 1);

    std::set<juce::String> newItems (lines.begin(), lines.end());

    if (newItems == items)
        return;

    items = std::move (newItems);
    notifyChange();
}

void FavouritesList::save()
{
    juce::StringArray lines;

    for (auto& item : items)
        lines.add (item);

    // Written as UTF-8 without a byte-order mark, line feeds kept as they are.
    if (! file.replaceWithText (lines.joinIntoString ("\n"), false, false, nullptr))
        DBG ("Couldn't save the favourites file " + file.getFullPathName());

    lastModified = FileWatcher::getLastWriteTime (file);
}

void FavouritesList::notifyChange()
{
    sendChangeMessage();

    if (onChanged != nullptr)
        onChanged();
}

void FavouritesList::fileChanged (const juce::File& changed, FileSystemWatcher::FileSystemEvent)
{
    if (changed.getFullPathName() == file.getFullPathName()
         && FileWatcher::getLastWriteTime (file) > lastModified)
        triggerAsyncUpdate();
}

void FavouritesList::handleAsyncUpdate()
{
    load();
}

} // namespace quellmark_utilities
