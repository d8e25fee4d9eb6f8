#include "engine/playback/devices/MidiInputDevice.h"

namespace quellmark::engine
{
    MidiInputDevice::MidiInputDevice (Engine& e, const juce::String& t, const juce::String& n)
        : InputDevice (e, t, n)
    {
        endToEnd = true;
    }

    MidiInputDevice::~MidiInputDevice() = default;

    void MidiInputDevice::setEnabled (bool shouldBeEnabled)
    {
        if (shouldBeEnabled == enabled.load() && (isTrackDevice() || ! firstEnableCall))
            return;

        firstEnableCall = false;

        if (shouldBeEnabled)
        {
            enabled = openDevice().isEmpty();
        }
        else
        {
            enabled = false;
            closeDevice();
        }
    }
}
