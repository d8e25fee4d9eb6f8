#pragma once

#include "engine/utilities/PropertyStorage.h"

#include <functional>

namespace quellmark::testing
{
    /** A settings store that keeps its values in a property set the test owns, so the
        test can seed values and read them after the engine has gone. It can report
        every access and its own destruction through onEvent. */
    class MemoryPropertyStorage  : public engine::PropertyStorage
    {
    public:
        MemoryPropertyStorage (juce::PropertySet& valuesToUse, juce::File folderToUse)
            : engine::PropertyStorage ("KestrovaTests"), values (valuesToUse), folder (folderToUse)
        {
        }

        ~MemoryPropertyStorage() override     { report ("destroyed:storage"); }

        juce::File getCacheFolder() override      { return folder; }
        juce::File getSettingsFolder() override   { return folder; }

        void removeSetting (engine::SettingID id) override
        {
            report ("remove:" + engine::getSettingName (id));
            values.removeValue (engine::getSettingName (id));
        }

        juce::var getSetting (engine::SettingID id, const juce::var& defaultValue) override
        {
            report ("get:" + engine::getSettingName (id));
            return values.getValue (engine::getSettingName (id), defaultValue.toString());
        }

        void setSetting (engine::SettingID id, const juce::var& value) override
        {
            report ("set:" + engine::getSettingName (id));
            values.setValue (engine::getSettingName (id), value);
        }

        std::unique_ptr<juce::XmlElement> getXmlSetting (engine::SettingID id) override
        {
            report ("get:" + engine::getSettingName (id));
            return values.getXmlValue (engine::getSettingName (id));
        }

        void setXmlSetting (engine::SettingID id, const juce::XmlElement& xml) override
        {
            report ("set:" + engine::getSettingName (id));
            values.setValue (engine::getSettingName (id), &xml);
        }

        void removeItemSetting (engine::SettingID id, const juce::String& item) override
        {
            values.removeValue (getItemKey (id, item));
        }

        juce::var getItemSetting (engine::SettingID id, const juce::String& item, const juce::var& defaultValue) override
        {
            return values.getValue (getItemKey (id, item), defaultValue.toString());
        }

        void setItemSetting (engine::SettingID id, const juce::String& item, const juce::var& value) override
        {
            values.setValue (getItemKey (id, item), value);
        }

        std::unique_ptr<juce::XmlElement> getXmlItemSetting (engine::SettingID id, const juce::String& item) override
        {
            return values.getXmlValue (getItemKey (id, item));
        }

        void setXmlItemSetting (engine::SettingID id, const juce::String& item, const juce::XmlElement& xml) override
        {
            values.setValue (getItemKey (id, item), &xml);
        }

        std::function<void (const juce::String&)> onEvent;

    private:
        void report (const juce::String& event)
        {
            if (onEvent)
                onEvent (event);
        }

        juce::PropertySet& values;
        juce::File folder;
    };
}
