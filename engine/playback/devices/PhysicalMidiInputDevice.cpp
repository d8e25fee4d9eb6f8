#include "engine/playback/devices/PhysicalMidiInputDevice.h"

namespace quellmark::engine
{
    PhysicalMidiInputDevice::PhysicalMidiInputDevice (Engine& e, const juce::String& deviceName, int index)
        : MidiInputDevice (e, TRANS ("MIDI Input"), deviceName), deviceIndex (index)
    {
        enabled = true;
    }

    PhysicalMidiInputDevice::~PhysicalMidiInputDevice()
    {
        notifyListenersOfDeletion();
        closeDevice();
    }

    juce::String PhysicalMidiInputDevice::openDevice()
    {
        if (port == nullptr)
        {
            auto ports = juce::MidiInput::getAvailableDevices();

            if (juce::isPositiveAndBelow (deviceIndex, ports.size()))
            {
                port = juce::MidiInput::openDevice (ports[deviceIndex].identifier, this);

                if (port != nullptr)
                {
                    juce::Logger::writeToLog ("opening MIDI in device: " + getName());
                    port->start();
                }
            }
        }

        return port != nullptr ? juce::String() : TRANS ("Couldn't open the MIDI port");
    }

    void PhysicalMidiInputDevice::closeDevice()
    {
        if (port != nullptr)
        {
            juce::Logger::writeToLog ("Closing MIDI in device: " + getName());
            port.reset();
        }
    }

    void PhysicalMidiInputDevice::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&)
    {
        // LATER(MidiInputDeviceInstanceBase): deliver the message to the device's instances.
    }
}
