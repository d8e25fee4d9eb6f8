#include "engine/playback/devices/WaveOutputDevice.h"

namespace quellmark::engine
{
    WaveOutputDevice::WaveOutputDevice (Engine& e, const juce::String& deviceName)
        : OutputDevice (e, TRANS ("Wave Audio Output"), deviceName)
    {
    }

    WaveOutputDevice::~WaveOutputDevice()
    {
        notifyListenersOfDeletion();
    }

    void WaveOutputDevice::setEnabled (bool shouldBeEnabled)
    {
        enabled = shouldBeEnabled;
    }
}
