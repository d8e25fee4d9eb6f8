#include <juce_gui_basics/juce_gui_basics.h>

class KestrovaApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override    { return "Kestrova"; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String&) override
    {
        juce::Logger::writeToLog ("Kestrova started");
    }

    void shutdown() override {}
};

START_JUCE_APPLICATION (KestrovaApplication)
