#include "engine/utilities/ApplicationSettings.h"
#include "engine/utilities/PropertyStorage.h"

namespace quellmark::engine
{

namespace
{
    juce::CriticalSection& getInstanceLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    std::atomic<ApplicationSettings*> instance { nullptr };
    bool isCreatingInstance = false;
}

ApplicationSettings::ApplicationSettings (const juce::File& settingsFile)
    : juce::PropertiesFile (settingsFile, createOptions())
{
}

ApplicationSettings::~ApplicationSettings()
{
    // The properties file writes pending changes as it goes.
    const juce::ScopedLock sl (getInstanceLock());

    if (instance.load() == this)
        instance = nullptr;
}

juce::PropertiesFile::Options ApplicationSettings::createOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = saveDelayMs;
    return options;
}

ApplicationSettings* ApplicationSettings::getInstance (PropertyStorage& firstUser)
{
    if (auto* existing = instance.load())
        return existing;

    // The lock is re-entrant, so a request made on this thread while the file is
    // being built gets here and must not wait for itself.
    const juce::ScopedLock sl (getInstanceLock());

    if (auto* existing = instance.load())
        return existing;

    if (isCreatingInstance)
        return nullptr;

    const juce::ScopedValueSetter<bool> creating (isCreatingInstance, true, false);

    auto file = firstUser.getSettingsFolder().getChildFile (fileName);
    // From here on the object belongs to the DeletedAtShutdown list.
    instance = std::unique_ptr<ApplicationSettings> (new ApplicationSettings (file)).release();
    return instance.load();
}

} // namespace quellmark::engine
