#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace quellmark_utilities
{

/** Polls one file once a second and reports when its modification time moves forward.

    A file that disappears, or whose time moves back, is not reported. Runs entirely
    on the message thread.
*/
class FileWatcher  : private juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void fileChanged() = 0;
    };

    explicit FileWatcher (const juce::File& fileToWatch);
    ~FileWatcher() override;

    void addListener (Listener* listener)       { listeners.add (listener); }
    void removeListener (Listener* listener)    { listeners.remove (listener); }

    const juce::File& getFile() const noexcept  { return file; }

    /** The newest modification time seen, in milliseconds since 1970. */
    juce::int64 getLastModified() const noexcept            { return lastModified; }

    /** Lets an owner that writes the file itself keep its own write from being reported. */
    void setLastModified (juce::int64 newTime) noexcept     { lastModified = newTime; }

    /** A file's last write time in milliseconds since 1970, or 0 when it can't be read.
        Finer than juce::File::getLastModificationTime() on systems where that only gives
        whole seconds, so that two writes within one second can be told apart.
    */
    static juce::int64 getLastWriteTime (const juce::File& file);

private:
    void timerCallback() override;

    const juce::File file;
    juce::int64 lastModified = 0;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileWatcher)
};

} // namespace quellmark_utilities
