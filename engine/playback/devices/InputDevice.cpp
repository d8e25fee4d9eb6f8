#include "engine/playback/devices/InputDevice.h"

namespace quellmark::engine
{
    InputDevice::InputDevice (Engine& e, const juce::String& t, const juce::String& n)
        : engine (e), type (t), name (n)
    {
    }

    InputDevice::~InputDevice()
    {
        notifyListenersOfDeletion();
    }

    juce::String InputDevice::getSelectableDescription()
    {
        return name + " (" + type + ")";
    }
}
