#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/ApplicationSettings.h"
#include "utilities/ProcessUtilities.h"

namespace quellmark::engine
{

juce::String getSettingName (SettingID setting)
{
    static constexpr const char* names[] =
    {
       #define QUELLMARK_SETTING_NAME(name) #name,
        QUELLMARK_SETTING_IDS (QUELLMARK_SETTING_NAME)
       #undef QUELLMARK_SETTING_NAME
    };

    static_assert (std::size (names) == (size_t) numSettingIDs);

    auto index = static_cast<int> (setting);

    if (index >= 0 && index < numSettingIDs)
        return names[index];

    return {};
}

//==============================================================================
PropertyStorage::PropertyStorage (juce::String appName)
    : applicationName (std::move (appName))
{
}

PropertyStorage::~PropertyStorage() = default;

juce::File PropertyStorage::getCacheFolder()
{
    return getSettingsFolder();
}

juce::File PropertyStorage::getSettingsFolder()
{
    auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    auto folder = appData == juce::File() ? juce::File::getCurrentWorkingDirectory().getChildFile (getApplicationName())
                                          : appData.getChildFile (getApplicationName());

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

void PropertyStorage::saveSettings()
{
}

juce::PropertySet* PropertyStorage::getPropertiesFile()
{
    return ApplicationSettings::getInstance (*this);
}

juce::String PropertyStorage::getItemKey (SettingID setting, const juce::String& item)
{
    return getSettingName (setting) + "_" + item;
}

namespace
{
    const char* const internetProbeAddressesKey = "internetProbeAddresses";

    void removeValue (juce::PropertySet* properties, const juce::String& key)
    {
        if (properties != nullptr)
            properties->removeValue (key);
    }

    juce::var getValue (juce::PropertySet* properties, const juce::String& key, const juce::var& defaultValue)
    {
        if (properties != nullptr && properties->containsKey (key))
            return properties->getValue (key);

        return defaultValue.toString();
    }

    void setValue (juce::PropertySet* properties, const juce::String& key, const juce::var& value)
    {
        if (properties != nullptr)
            properties->setValue (key, value);
    }

    std::unique_ptr<juce::XmlElement> getXml (juce::PropertySet* properties, const juce::String& key)
    {
        if (properties == nullptr || ! properties->containsKey (key))
            return {};

        return juce::parseXML (properties->getValue (key));
    }

    void setXml (juce::PropertySet* properties, const juce::String& key, const juce::XmlElement& xml)
    {
        if (properties != nullptr)
            properties->setValue (key, &xml);
    }
}

void PropertyStorage::removeSetting (SettingID setting)
{
    removeValue (getPropertiesFile(), getSettingName (setting));
}

juce::var PropertyStorage::getSetting (SettingID setting, const juce::var& defaultValue)
{
    return getValue (getPropertiesFile(), getSettingName (setting), defaultValue);
}

void PropertyStorage::setSetting (SettingID setting, const juce::var& value)
{
    setValue (getPropertiesFile(), getSettingName (setting), value);
}

std::unique_ptr<juce::XmlElement> PropertyStorage::getXmlSetting (SettingID setting)
{
    return getXml (getPropertiesFile(), getSettingName (setting));
}

void PropertyStorage::setXmlSetting (SettingID setting, const juce::XmlElement& xml)
{
    setXml (getPropertiesFile(), getSettingName (setting), xml);
}

void PropertyStorage::removeItemSetting (SettingID setting, const juce::String& item)
{
    removeValue (getPropertiesFile(), getItemKey (setting, item));
}

juce::var PropertyStorage::getItemSetting (SettingID setting, const juce::String& item, const juce::var& defaultValue)
{
    return getValue (getPropertiesFile(), getItemKey (setting, item), defaultValue);
}

void PropertyStorage::setItemSetting (SettingID setting, const juce::String& item, const juce::var& value)
{
    setValue (getPropertiesFile(), getItemKey (setting, item), value);
}

std::unique_ptr<juce::XmlElement> PropertyStorage::getXmlItemSetting (SettingID setting, const juce::String& item)
{
    return getXml (getPropertiesFile(), getItemKey (setting, item));
}

void PropertyStorage::setXmlItemSetting (SettingID setting, const juce::String& item, const juce::XmlElement& xml)
{
    setXml (getPropertiesFile(), getItemKey (setting, item), xml);
}

juce::StringArray PropertyStorage::getInternetProbeAddresses()
{
    juce::StringArray addresses;

    if (auto* properties = getPropertiesFile())
        addresses.addLines (properties->getValue (internetProbeAddressesKey));

    addresses.trim();
    addresses.removeEmptyStrings();

    if (addresses.isEmpty())
        return quellmark_utilities::getDefaultInternetProbeAddresses();

    return addresses;
}

void PropertyStorage::setInternetProbeAddresses (const juce::StringArray& addresses)
{
    setValue (getPropertiesFile(), internetProbeAddressesKey, addresses.joinIntoString ("\n"));
}

juce::File PropertyStorage::getDefaultFolderForType (int)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File PropertyStorage::getLastUsedFolder (const juce::String&)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void PropertyStorage::setLastUsedFolder (const juce::String&, const juce::File&)
{
}

juce::String PropertyStorage::getUserName()
{
    return juce::SystemStats::getLogonName();
}

juce::String PropertyStorage::getApplicationName()
{
    return applicationName;
}

juce::String PropertyStorage::getApplicationVersion()
{
    return "Unknown";
}

} // namespace quellmark::engine
