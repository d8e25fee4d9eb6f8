#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quellmark::engine
{

/**
    A record of a function in progress, kept on that function's own stack for exactly
    the span of the call and listed in the process-wide trace list, so that a crash
    handler can tell where every thread was.

    Don't make these by hand: put CRASH_TRACER (or CRASH_TRACER_PLUGIN with the name of
    a hosted plugin being called) at the top of a function.

    The record owns none of its strings: they are compiler literals, or a plugin name
    that lives as long as the plugin.
*/
struct CrashTraceScope
{
    CrashTraceScope (const char* sourceFile, const char* function, int line, const char* pluginName) noexcept;
    ~CrashTraceScope() noexcept;

    const char* const sourceFile;
    const char* const function;
    const char* const pluginName;   ///< null unless the function calls into a hosted plugin
    const std::int32_t line;
    const std::uintptr_t thread;

    JUCE_DECLARE_NON_COPYABLE (CrashTraceScope)
    JUCE_DECLARE_NON_MOVEABLE (CrashTraceScope)
};

//==============================================================================
/**
    The process-wide list of live trace records, oldest first, guarded by one lock.

    Pushes and removals come from every thread, the audio thread included, so they
    only take the lock and append into preallocated slots. Dumps and lookups hold the
    lock while they walk the list, so they always see one consistent state.
*/
class CrashTracer
{
public:
    static void addTrace (const CrashTraceScope*) noexcept;

    /** Removes the record; an address that isn't listed changes nothing. */
    static void removeTrace (const CrashTraceScope*) noexcept;

    /** Reallocates the slot storage to exactly this many slots; 0 or less frees it. */
    static void setTraceListCapacity (int numSlots);

    /** How many slots the storage has now. */
    static int getTraceListCapacity();

    //==============================================================================
    /** Logs every thread's records, one line per log message, newest thread first. */
    static void dumpTracesToLog();

    /** Writes the records of one thread as text. */
    static void dumpTraces (juce::OutputStream&, juce::Thread::ThreadID);

    /** "file:function:line" of the newest record of a thread, or "UnknownLocation". */
    static juce::String getCrashLocation (juce::Thread::ThreadID);

    /** "Crashed", a CR LF and the dump of the thread: what a crashed process leaves
        behind for the process that started it. */
    static void writeCrashReport (juce::OutputStream&, juce::Thread::ThreadID);

    /** The plugin name of the thread's newest record that has one, or empty. */
    static juce::String findNewestPluginName (juce::Thread::ThreadID);

    /** The plugin names of every record that has one, oldest first, repeats kept. */
    static juce::StringArray getAllPluginNames();

private:
    CrashTracer() = delete;
};

} // namespace quellmark::engine

#if defined (_MSC_VER)
 #define QUELLMARK_CRASH_TRACE_FUNCTION __FUNCTION__
#else
 #define QUELLMARK_CRASH_TRACE_FUNCTION __PRETTY_FUNCTION__
#endif

/** Lists the enclosing function in the crash-trace list until it returns or throws. */
#define CRASH_TRACER \
    const quellmark::engine::CrashTraceScope JUCE_JOIN_MACRO (crashTraceScope_, __LINE__) \
        (__FILE__, QUELLMARK_CRASH_TRACE_FUNCTION, __LINE__, nullptr);

/** Like CRASH_TRACER, for a function that calls into the named hosted plugin. */
#define CRASH_TRACER_PLUGIN(pluginName) \
    const quellmark::engine::CrashTraceScope JUCE_JOIN_MACRO (crashTraceScope_, __LINE__) \
        (__FILE__, QUELLMARK_CRASH_TRACE_FUNCTION, __LINE__, pluginName);
