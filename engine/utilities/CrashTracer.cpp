#include "engine/utilities/CrashTracer.h"

namespace quellmark::engine
{

namespace
{
    std::uintptr_t toTraceThreadID (juce::Thread::ThreadID id) noexcept
    {
        return reinterpret_cast<std::uintptr_t> (id);
    }

    struct TraceList
    {
        juce::CriticalSection lock;
        juce::HeapBlock<const CrashTraceScope*> slots;
        int capacity = 0, count = 0;

        // Caller holds the lock.
        void setCapacity (int numSlots)
        {
            if (numSlots <= 0)
            {
                slots.free();
                capacity = 0;
                count = 0;
                return;
            }

            jassert (numSlots >= count); // live records would be dropped
            slots.realloc ((size_t) numSlots);
            capacity = numSlots;
            count = juce::jmin (count, capacity);
        }

        // Caller holds the lock.
        int indexOf (const CrashTraceScope* record) const noexcept
        {
            for (int i = 0; i < count; ++i)
                if (slots[i] == record)
                    return i;

            return -1;
        }

        // The thread ids found walking from the newest record to the oldest, each the
        // first time it is met. Caller holds the lock.
        juce::Array<std::uintptr_t> getThreadsNewestFirst() const
        {
            juce::Array<std::uintptr_t> threads;

            for (int i = count; --i >= 0;)
                threads.addIfNotAlreadyThere (slots[i]->thread);

            return threads;
        }
    };

    TraceList& getTraceList()
    {
        static TraceList list;
        return list;
    }

    // The part of the path after its last backslash. Forward slashes are not treated
    // as separators.
    juce::String getFilePart (const CrashTraceScope& record)
    {
        return juce::String (record.sourceFile).fromLastOccurrenceOf ("\\", false, false);
    }

    juce::String describe (const CrashTraceScope& record)
    {
        return getFilePart (record) + ":" + record.function + ":" + juce::String (record.line);
    }

    // The lines of one thread's records, newest first. Caller holds the lock.
    void addThreadLines (const TraceList& list, std::uintptr_t thread, int threadIndex, juce::StringArray& lines)
    {
        lines.add ("Thread " + juce::String (threadIndex) + ":");
        int recordIndex = 0;

        for (int i = list.count; --i >= 0;)
        {
            const auto& record = *list.slots[i];

            if (record.thread != thread)
                continue;

            if (record.pluginName != nullptr)
                lines.add ("  ** Plugin crashed: " + juce::String (record.pluginName));

            lines.add ("  " + juce::String (recordIndex++) + ": " + describe (record));
        }
    }

    // The newest record of a thread, or null. Caller holds the lock.
    template <typename Predicate>
    const CrashTraceScope* findNewest (const TraceList& list, Predicate matches)
    {
        for (int i = list.count; --i >= 0;)
            if (matches (*list.slots[i]))
                return list.slots[i];

        return nullptr;
    }
}

//==============================================================================
CrashTraceScope::CrashTraceScope (const char* file, const char* functionName, int lineNumber, const char* plugin) noexcept
    : sourceFile (file),
      function (functionName),
      pluginName (plugin),
      line ((std::int32_t) lineNumber),
      thread (toTraceThreadID (juce::Thread::getCurrentThreadId()))
{
    CrashTracer::addTrace (this);
}

CrashTraceScope::~CrashTraceScope() noexcept
{
    CrashTracer::removeTrace (this);
}

//==============================================================================
void CrashTracer::addTrace (const CrashTraceScope* record) noexcept
{
    auto& list = getTraceList();
    const juce::ScopedLock sl (list.lock);

    if (list.capacity < list.count + 1)
    {
        const auto needed = list.count + 1;
        list.setCapacity ((needed + needed / 2 + 8) & ~7);
    }

    list.slots[list.count++] = record;
}

void CrashTracer::removeTrace (const CrashTraceScope* record) noexcept
{
    auto& list = getTraceList();
    const juce::ScopedLock sl (list.lock);

    const auto index = list.indexOf (record);

    if (index < 0)
        return;

    for (int i = index + 1; i < list.count; ++i)
        list.slots[i - 1] = list.slots[i];

    --list.count;

    if (list.capacity > juce::jmax (100, list.count * 2))
        list.setCapacity (juce::jmax (list.count, 100));
}

void CrashTracer::setTraceListCapacity (int numSlots)
{
    auto& list = getTraceList();
    const juce::ScopedLock sl (list.lock);
    list.setCapacity (numSlots);
}

int CrashTracer::getTraceListCapacity()
{
    auto& list = getTraceList();
    const juce::ScopedLock sl (list.lock);
    return list.capacity;
}

//==============================================================================
// The walks below hold the lock from start to end: records leave the list when their
// functions return, so an address read earlier in an unlocked walk may already point
// into a dead stack frame. The text is built under the lock and written out after it,
// so that a slow logger or stream never holds up the threads pushing records.

void CrashTracer::dumpTracesToLog()
{
    juce::StringArray lines;

    {
        auto& list = getTraceList();
        const juce::ScopedLock sl (list.lock);
        const auto threads = list.getThreadsNewestFirst();

        for (int k = 0; k < threads.size(); ++k)
            addThreadLines (list, threads.getUnchecked (k), k, lines);
    }

    for (auto& line : lines)
        juce::Logger::writeToLog (line);
}

void CrashTracer::dumpTraces (juce::OutputStream& out, juce::Thread::ThreadID threadID)
{
    juce::StringArray lines;

    {
        auto& list = getTraceList();
        const juce::ScopedLock sl (list.lock);
        const auto thread = toTraceThreadID (threadID);

        if (list.getThreadsNewestFirst().contains (thread))
            addThreadLines (list, thread, 0, lines);
    }

    for (auto& line : lines)
        out << line << "\n";
}

juce::String CrashTracer::getCrashLocation (juce::Thread::ThreadID threadID)
{
    auto& list = getTraceList();
    const juce::ScopedLock sl (list.lock);
    const auto thread = toTraceThreadID (threadID);

    if (auto* record = findNewest (list, [thread] (const CrashTraceScope& r) { return r.thread == thread; }))
        return describe (*record);

    return "UnknownLocation";
}

void CrashTracer::writeCrashReport (juce::OutputStream& out, juce::Thread::ThreadID threadID)
{
    out << "Crashed" << "\r\n";
    dumpTraces (out, threadID);
}

juce::String CrashTracer::findNewestPluginName (juce::Thread::ThreadID threadID)
{
    auto& list = getTraceList();
    const juce::ScopedLock sl (list.lock);
    const auto thread = toTraceThreadID (threadID);

    if (auto* record = findNewest (list, [thread] (const CrashTraceScope& r)
                                   { return r.thread == thread && r.pluginName != nullptr; }))
        return record->pluginName;

    return {};
}

juce::StringArray CrashTracer::getAllPluginNames()
{
    juce::StringArray names;
    auto& list = getTraceList();
    const juce::ScopedLock sl (list.lock);

    for (int i = 0; i < list.count; ++i)
        if (list.slots[i]->pluginName != nullptr)
            names.add (list.slots[i]->pluginName);

    return names;
}

} // namespace quellmark::engine
