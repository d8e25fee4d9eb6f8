#include "engine/playback/devices/OutputDevice.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    OutputDevice::OutputDevice (Engine& e, const juce::String& t, const juce::String& n)
        : engine (e), type (t), name (n)
    {
    }

    OutputDevice::~OutputDevice()
    {
        notifyListenersOfDeletion();
    }

    juce::String OutputDevice::getSelectableDescription()
    {
        return getName() + " (" + type + ")";
    }

    juce::String OutputDevice::getDeviceID() const
    {
        juce::String text (getName());

        if (isMidi())
        {
            text << TRANS ("MIDI");
        }
        else if (auto* deviceType = engine.getDeviceManager().getAudioDeviceManager().getCurrentDeviceTypeObject())
        {
            text << deviceType->getTypeName();
        }

        return hashDeviceIDText (text);
    }

    juce::String OutputDevice::hashDeviceIDText (const juce::String& text)
    {
        juce::uint32 hash = 0;

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
            hash = hash * 31u + (juce::uint32) t.getAndAdvance();

        return juce::String::toHexString ((juce::int64) hash);
    }
}
