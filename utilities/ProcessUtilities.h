#pragma once

#include <juce_core/juce_core.h>

namespace quellmark_utilities
{
    /** How long the blocking calls below wait for a child before ending it, unless
        the caller gives its own limit (longer work such as encoding passes more; a
        negative limit waits for as long as the child runs). */
    inline constexpr int defaultProcessTimeoutMs = 10 * 60 * 1000;

    /** The longest command line that is run: the limit of the Windows process call,
        kept everywhere so a command behaves the same on every system. */
    inline constexpr int maximumCommandLineLength = 32768;

    /** Runs the program arguments[0] with the rest as its arguments, hidden, with no
        shell in between, so no argument can be read as a further command. Waits for
        it to end and returns what it wrote to its standard output (standard error is
        not captured). A child still running after timeoutMs is ended; the output it
        wrote until then is returned. Empty when it could not be run, or when its
        arguments joined with spaces are longer than maximumCommandLineLength.
        Blocks: call it from a background thread. */
    juce::String launchProcessAndReadOutput (const juce::StringArray& arguments,
                                             int timeoutMs = defaultProcessTimeoutMs);

    /** As above for a command line: it is cut into arguments at spaces, text in
        double quotes staying together, and run without a shell (no redirection,
        pipes or variables). */
    juce::String launchProcessAndReadOutput (const juce::String& commandLine,
                                             int timeoutMs = defaultProcessTimeoutMs);

    /** Runs the arguments as launchProcessAndReadOutput does and returns the output
        split at LF, CR or CR LF; output ending with a break gives an empty last line. */
    juce::StringArray launchProcessAndReadOutputLines (const juce::StringArray& arguments,
                                                       int timeoutMs = defaultProcessTimeoutMs);

    /** Three well-known sites, each over HTTPS and then over HTTP. */
    juce::StringArray getDefaultInternetProbeAddresses();

    /** Whether any of the addresses can be opened (tried in order, the first that
        opens ends the probe). Blocks: call it from a background thread. */
    bool isInternetReachable (const juce::StringArray& probeAddresses);
}
