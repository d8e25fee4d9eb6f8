#include "utilities/ProcessUtilities.h"

#include <memory>
#include <thread>

namespace quellmark_utilities
{
    namespace
    {
        // Shared between the caller and the thread that drains the child's output, so
        // that a reader stuck on a pipe held open by a grandchild can be left behind
        // safely when the caller gives up.
        struct RunningChild
        {
            juce::ChildProcess process;
            juce::CriticalSection outputLock;
            juce::MemoryOutputStream output;
            juce::WaitableEvent readingFinished { true };

            void readUntilEnd()
            {
                char buffer[4096];

                for (;;)
                {
                    const auto numRead = process.readProcessOutput (buffer, (int) sizeof (buffer));

                    if (numRead <= 0)
                        break;

                    const juce::ScopedLock sl (outputLock);
                    output.write (buffer, (size_t) numRead);
                }

                readingFinished.signal();
            }

            juce::String getOutput()
            {
                const juce::ScopedLock sl (outputLock);
                return output.toString();
            }
        };

        constexpr int graceAfterKillMs = 1000;

        bool canBeStarted (const juce::StringArray& arguments)
        {
            if (arguments.isEmpty() || arguments[0].isEmpty())
                return false;

            // A path (rather than a name to look up) must exist; the framework would
            // only assert on it.
            const auto& program = arguments[0];

            if (program.containsChar (juce::File::getSeparatorChar()))
                return juce::File::getCurrentWorkingDirectory().getChildFile (program).existsAsFile();

            return true;
        }
    }

    juce::String launchProcessAndReadOutput (const juce::StringArray& arguments, int timeoutMs)
    {
        if (! canBeStarted (arguments))
            return {};

        if (arguments.joinIntoString (" ").length() > maximumCommandLineLength)
            return {};

        auto child = std::make_shared<RunningChild>();

        // The arguments reach the program as they are, through the system's exec call:
        // no shell reads them. (The framework leaves out empty arguments.)
        if (! child->process.start (arguments, juce::ChildProcess::wantStdOut))
            return {};

        const auto startTime = juce::Time::getMillisecondCounter();
        std::thread reader ([child] { child->readUntilEnd(); });

        const auto remainingMs = [&]
        {
            if (timeoutMs < 0)
                return -1;

            const auto elapsed = (int) (juce::Time::getMillisecondCounter() - startTime);
            return juce::jmax (0, timeoutMs - elapsed);
        };

        bool finished = child->readingFinished.wait ((double) timeoutMs)
                          && child->process.waitForProcessToFinish (remainingMs());

        if (! finished)
        {
            child->process.kill();
            child->process.waitForProcessToFinish (graceAfterKillMs);

            if (! child->readingFinished.wait (graceAfterKillMs))
            {
                // Something the child started still holds its output open: leave the
                // reader to end with it rather than wait for ever.
                reader.detach();
                return child->getOutput();
            }
        }

        reader.join();
        return child->getOutput();
    }

    juce::String launchProcessAndReadOutput (const juce::String& commandLine, int timeoutMs)
    {
        auto arguments = juce::StringArray::fromTokens (commandLine, true);

        for (auto& argument : arguments)
            argument = argument.unquoted();

        return launchProcessAndReadOutput (arguments, timeoutMs);
    }

    juce::StringArray launchProcessAndReadOutputLines (const juce::StringArray& arguments, int timeoutMs)
    {
        return juce::StringArray::fromLines (launchProcessAndReadOutput (arguments, timeoutMs));
    }

    //==============================================================================
    juce::StringArray getDefaultInternetProbeAddresses()
    {
        return { "https://google.com", "https://microsoft.com", "https://apple.com",
                 "http://google.com",  "http://microsoft.com",  "http://apple.com" };
    }

    bool isInternetReachable (const juce::StringArray& probeAddresses)
    {
        for (auto& address : probeAddresses)
        {
            const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                   .withNumRedirectsToFollow (5);

            if (auto stream = juce::URL (address).createInputStream (options))
                return true;
        }

        return false;
    }
}
