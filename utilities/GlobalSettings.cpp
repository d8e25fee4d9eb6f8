#include "utilities/GlobalSettings.h"
#include "utilities/XmlParsing.h"

namespace quellmark_utilities
{

namespace
{
    const juce::Identifier settingsType ("SETTINGS");
}

GlobalSettings::GlobalSettings (const juce::File& settingsFile)
    : file (settingsFile),
      watcher (settingsFile),
      lock (getLockName (settingsFile))
{
    const juce::InterProcessLock::ScopedLockType sl (lock);

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        folder.createDirectory();

    if (auto xml = quellmark_utilities::parseXmlFile (file))
        state = juce::ValueTree::fromXml (*xml);

    if (! state.isValid())
        state = juce::ValueTree (settingsType);

    save();

    state.addListener (this);
    watcher.addListener (this);
}

GlobalSettings::~GlobalSettings()
{
    watcher.removeListener (this);
    state.removeListener (this);
}

void GlobalSettings::setProperty (const juce::Identifier& name, const juce::var& value)
{
    const juce::InterProcessLock::ScopedLockType sl (lock);
    state.setProperty (name, value, nullptr);
}

juce::var GlobalSettings::getProperty (const juce::Identifier& name)
{
    const juce::InterProcessLock::ScopedLockType sl (lock);
    return state.getProperty (name);
}

juce::File GlobalSettings::getSettingsFile (const juce::String& folderName, const juce::String& fileName)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
             .getChildFile (folderName)
             .getChildFile (fileName);
}

juce::String GlobalSettings::getLockName (const juce::File& settingsFile)
{
    return juce::String::toHexString (settingsFile.getFullPathName().hashCode64());
}

void GlobalSettings::save()
{
    if (isReloading)
        return;

    const juce::InterProcessLock::ScopedLockType sl (lock);

    juce::String text;

    if (auto xml = state.createXml())
        text = xml->toString();

    file.replaceWithText (text, false, false, nullptr);
    file.setReadOnly (false, false);
    watcher.setLastModified (FileWatcher::getLastWriteTime (file));
}

void GlobalSettings::reload()
{
    const juce::ScopedValueSetter<bool> reloading (isReloading, true);
    const juce::InterProcessLock::ScopedLockType sl (lock);

    if (auto xml = quellmark_utilities::parseXmlFile (file))
    {
        auto newState = juce::ValueTree::fromXml (*xml);

        if (state.isValid() && newState.isValid() && state != newState)
            state.copyPropertiesFrom (newState, nullptr);
    }
}

} // namespace quellmark_utilities
