// Kestrova's entry point: it starts JUCE, creates the engine with the plain settings
// store and the default behaviours, and shuts the engine down cleanly when it is
// asked to quit (a quit request, or SIGINT / SIGTERM from the terminal).
// LATER(QuellmarkApp): the application shell takes over start-up and shut-down.

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/UIBehaviour.h"

#include <atomic>
#include <csignal>

namespace
{
    std::atomic<bool> quitSignalled { false };

    extern "C" void handleQuitSignal (int)
    {
        quitSignalled = true;
    }
}

class KestrovaApplication : public juce::JUCEApplication,
                            private juce::Timer
{
public:
    const juce::String getApplicationName() override    { return "Kestrova"; }
    const juce::String getApplicationVersion() override { return ProjectInfoVersion; }
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String&) override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty()
             && juce::SystemStats::getEnvironmentVariable ("WAYLAND_DISPLAY", {}).isEmpty())
            juce::Logger::writeToLog ("No display found (DISPLAY is not set): Kestrova runs without windows.");

        engine = std::make_unique<quellmark::engine::Engine> (std::make_unique<quellmark::engine::PropertyStorage> (getApplicationName()),
                                                              nullptr, nullptr);

        std::signal (SIGINT, handleQuitSignal);
        std::signal (SIGTERM, handleQuitSignal);
        startTimer (100);

        juce::Logger::writeToLog ("Kestrova " + getApplicationVersion() + " started");
    }

    void shutdown() override
    {
        stopTimer();
        engine.reset();
        juce::Logger::writeToLog ("Kestrova shut down");
    }

    void systemRequestedQuit() override
    {
        quit();
    }

private:
    std::unique_ptr<quellmark::engine::Engine> engine;

    void timerCallback() override
    {
        if (quitSignalled.exchange (false))
            systemRequestedQuit();
    }
};

START_JUCE_APPLICATION (KestrovaApplication)
