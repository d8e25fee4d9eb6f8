#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace quellmark::engine
{

class PropertyStorage;

/**
    The one properties file of the process in which the plain PropertyStorage keeps
    its values: "Settings.xml" in the settings folder of the first store that uses it,
    stored as XML and saved 2000 ms after the last change (and when it is deleted).
*/
class ApplicationSettings  : public juce::PropertiesFile,
                             private juce::DeletedAtShutdown
{
public:
    ~ApplicationSettings() override;

    /** The process-wide file, made on first use in the settings folder of the given
        store. Returns null when asked again while the file is being made. */
    static ApplicationSettings* getInstance (PropertyStorage& firstUser);

    static constexpr const char* fileName = "Settings.xml";
    static constexpr int saveDelayMs = 2000;

private:
    explicit ApplicationSettings (const juce::File& settingsFile);

    static juce::PropertiesFile::Options createOptions();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApplicationSettings)
};

} // namespace quellmark::engine
