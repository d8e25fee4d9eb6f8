#include "utilities/FileSystemWatcher.h"

#include <map>

#if JUCE_LINUX
 #include <poll.h>
 #include <sys/eventfd.h>
 #include <sys/inotify.h>
 #include <unistd.h>
#endif

namespace quellmark_utilities
{

namespace
{
    // Built from the path text, because juce::File::getChildFile() takes a name
    // starting with "~" or "/" for an absolute path.
    juce::File getChild (const juce::File& folder, const juce::String& relativePath)
    {
        return relativePath.isEmpty() ? folder
                                      : juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + relativePath);
    }
}

//==============================================================================
class FileSystemWatcher::Impl  : public juce::AsyncUpdater,
                                 public juce::Thread
{
public:
    Impl (FileSystemWatcher& o, const juce::File& f)
        : juce::Thread ("FileSystemWatcher::Impl"), owner (o), folder (f)
    {
        if (openFolder())
            startThread (juce::Thread::Priority::low);
    }

    ~Impl() override
    {
        if (isThreadRunning())
        {
            signalThreadShouldExit();
            wakeThread();
            stopThread (1000);
        }

        closeFolder();
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            juce::Array<std::pair<juce::File, FileSystemEvent>> events;

            if (! waitForChanges (events) || events.isEmpty())
                continue;

            const juce::ScopedLock sl (lock);

            for (auto& e : events)
                if (! containsPending (e.first, e.second))
                    pendingEvents.add (e);

            if (! pendingEvents.isEmpty())
                triggerAsyncUpdate();
        }
    }

    void handleAsyncUpdate() override
    {
        const juce::ScopedLock sl (lock);

        owner.listeners.call ([this] (FileSystemWatcher::Listener& l) { l.folderChanged (folder); });

        for (auto& e : pendingEvents)
            owner.listeners.call ([&e] (FileSystemWatcher::Listener& l) { l.fileChanged (e.first, e.second); });

        pendingEvents.clear();
    }

private:
    bool containsPending (const juce::File& file, FileSystemEvent event) const
    {
        for (auto& e : pendingEvents)
            if (e.second == event && e.first.getFullPathName() == file.getFullPathName())
                return true;

        return false;
    }

   #if JUCE_LINUX
    static constexpr uint32_t eventMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB
                                        | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

    bool openFolder()
    {
        if (! folder.isDirectory())
            return false;

        inotifyHandle = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        wakeHandle = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

        if (inotifyHandle < 0 || wakeHandle < 0 || ! watchFolder ({}, eventMask))
        {
            closeFolder();
            return false;
        }

        watchSubfolders ({}, nullptr);
        return true;
    }

    void closeFolder()
    {
        if (inotifyHandle >= 0)
            close (inotifyHandle);

        if (wakeHandle >= 0)
            close (wakeHandle);

        inotifyHandle = wakeHandle = -1;
    }

    void wakeThread()
    {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = write (wakeHandle, &one, sizeof (one));
    }

    bool watchFolder (const juce::String& relativePath, uint32_t mask)
    {
        const auto descriptor = inotify_add_watch (inotifyHandle,
                                                   getChild (folder, relativePath).getFullPathName().toRawUTF8(),
                                                   mask);
        if (descriptor < 0)
            return false;

        watchedFolders[descriptor] = relativePath;
        return true;
    }

    // Watches every folder below the given one. When a folder appears while we watch, its
    // contents may have been made before its own watch was added, so they are reported too.
    void watchSubfolders (const juce::String& relativePath,
                          juce::Array<std::pair<juce::File, FileSystemEvent>>* eventsForContents)
    {
        const auto base = getChild (folder, relativePath);
        for (const auto& entry : juce::RangedDirectoryIterator (base, true, "*", juce::File::findFilesAndDirectories,
                                                                juce::File::FollowSymlinks::no))
        {
            const auto& file = entry.getFile();

            if (eventsForContents != nullptr)
                eventsForContents->add ({ file, fileCreated });

            if (entry.isDirectory() && ! file.isSymbolicLink())
                watchFolder (file.getRelativePathFrom (folder), eventMask | IN_DONT_FOLLOW);
        }
    }

    void unwatchFolderTree (const juce::String& relativePath)
    {
        for (auto it = watchedFolders.begin(); it != watchedFolders.end();)
        {
            if (it->second == relativePath || it->second.startsWith (relativePath + juce::File::getSeparatorString()))
            {
                inotify_rm_watch (inotifyHandle, it->first);
                it = watchedFolders.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    bool waitForChanges (juce::Array<std::pair<juce::File, FileSystemEvent>>& events)
    {
        pollfd handles[2] = { { inotifyHandle, POLLIN, 0 }, { wakeHandle, POLLIN, 0 } };

        if (poll (handles, 2, -1) <= 0 || (handles[0].revents & POLLIN) == 0)
            return false;

        alignas (inotify_event) char buffer[16384] = {};
        const auto numBytes = read (inotifyHandle, buffer, sizeof (buffer));

        if (numBytes <= 0)
            return false;

        for (ssize_t offset = 0; offset < numBytes;)
        {
            const auto& record = *reinterpret_cast<const inotify_event*> (buffer + offset);
            offset += (ssize_t) (sizeof (inotify_event) + record.len);
            handleRecord (record, events);
        }

        return true;
    }

    void handleRecord (const inotify_event& record,
                       juce::Array<std::pair<juce::File, FileSystemEvent>>& events)
    {
        if ((record.mask & IN_IGNORED) != 0)
        {
            watchedFolders.erase (record.wd);
            return;
        }

        const auto found = watchedFolders.find (record.wd);

        if (found == watchedFolders.end() || record.len == 0)
            return;

        const auto name = juce::String::fromUTF8 (record.name);
        const auto relativePath = found->second.isEmpty() ? name
                                                          : found->second + juce::File::getSeparatorString() + name;
        const auto file = getChild (folder, relativePath);
        const auto isFolder = (record.mask & IN_ISDIR) != 0;

        static constexpr std::pair<uint32_t, FileSystemEvent> eventsForFlags[] =
        {
            { IN_CREATE,              fileCreated },
            { IN_DELETE,              fileDeleted },
            { IN_MODIFY | IN_ATTRIB,  fileUpdated },
            { IN_MOVED_FROM,          fileRenamedOldName },
            { IN_MOVED_TO,            fileRenamedNewName }
        };

        for (auto [flags, event] : eventsForFlags)
            if ((record.mask & flags) != 0)
                events.add ({ file, event });

        if (isFolder && (record.mask & IN_MOVED_FROM) != 0)
            unwatchFolderTree (relativePath);

        if (isFolder && (record.mask & (IN_CREATE | IN_MOVED_TO)) != 0
             && watchFolder (relativePath, eventMask | IN_DONT_FOLLOW))
            watchSubfolders (relativePath, &events);
    }

    int inotifyHandle = -1, wakeHandle = -1;
    std::map<int, juce::String> watchedFolders; // watch descriptor to path below the folder
   #else
    // This platform gives no folder notifications here: the folder is not watched.
    bool openFolder()       { return false; }
    void closeFolder()      {}
    void wakeThread()       {}
    bool waitForChanges (juce::Array<std::pair<juce::File, FileSystemEvent>>&)  { return false; }
   #endif

    FileSystemWatcher& owner;
    const juce::File folder;
    juce::CriticalSection lock;
    juce::Array<std::pair<juce::File, FileSystemEvent>> pendingEvents;

    JUCE_DECLARE_NON_COPYABLE (Impl)
};

//==============================================================================
FileSystemWatcher::FileSystemWatcher() = default;

FileSystemWatcher::~FileSystemWatcher()
{
    folders.clear();
}

void FileSystemWatcher::addFolder (const juce::File& folder)
{
    folders.add (std::make_unique<Impl> (*this, folder));
}

} // namespace quellmark_utilities
