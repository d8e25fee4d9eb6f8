#include "utilities/FileWatcher.h"

#if JUCE_LINUX
 #include <sys/stat.h>
#endif

namespace quellmark_utilities
{

FileWatcher::FileWatcher (const juce::File& fileToWatch)
    : file (fileToWatch),
      lastModified (getLastWriteTime (fileToWatch))
{
    JUCE_ASSERT_MESSAGE_THREAD
    startTimer (1000);
}

FileWatcher::~FileWatcher()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();
}

juce::int64 FileWatcher::getLastWriteTime (const juce::File& f)
{
   #if JUCE_LINUX
    struct stat info;

    if (f.getFullPathName().isEmpty() || stat (f.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

    return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
   #else
    return f.exists() ? f.getLastModificationTime().toMilliseconds() : 0;
   #endif
}

void FileWatcher::timerCallback()
{
    const auto time = getLastWriteTime (file);

    if (time > lastModified)
    {
        listeners.call ([] (Listener& l) { l.fileChanged(); });
        lastModified = time;
    }
}

} // namespace quellmark_utilities
