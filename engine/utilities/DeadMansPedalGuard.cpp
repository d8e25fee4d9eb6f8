#include "engine/utilities/DeadMansPedalGuard.h"
#include "engine/utilities/PropertyStorage.h"

namespace quellmark::engine
{

juce::File getDeadMansPedalFile (PropertyStorage& storage)
{
    return storage.getSettingsFolder().getChildFile ("deadMansPedal");
}

DeadMansPedalGuard::DeadMansPedalGuard (PropertyStorage& storage, const juce::String& message)
    : file (getDeadMansPedalFile (storage))
{
    if (! file.replaceWithText (message, false, false, nullptr))
        juce::Logger::writeToLog ("Couldn't write " + file.getFullPathName());
}

DeadMansPedalGuard::~DeadMansPedalGuard()
{
    file.deleteFile();
}

juce::String takeDeadMansPedalMessage (PropertyStorage& storage)
{
    const auto file = getDeadMansPedalFile (storage);
    const auto message = file.existsAsFile() ? file.loadFileAsString() : juce::String();

    if (message.isNotEmpty())
    {
        file.deleteFile();
        juce::Logger::writeToLog (message);
    }

    return message;
}

} // namespace quellmark::engine
