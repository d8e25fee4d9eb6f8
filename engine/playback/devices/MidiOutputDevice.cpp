#include "engine/playback/devices/MidiOutputDevice.h"

#include "engine/midi/MidiProgramManager.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    MidiOutputDevice::MidiOutputDevice (Engine& e, const juce::String& deviceName, int index)
        : OutputDevice (e, TRANS ("MIDI Output"), deviceName), deviceIndex (index)
    {
        enabled = true;
        programNameSet = engine.getMidiProgramManager().getDefaultCustomName();
    }

    int MidiOutputDevice::getProgramNameSetIndex() const
    {
        auto& sets = engine.getMidiProgramManager().getProgramSets();

        for (int i = 0; i < sets.size(); ++i)
            if (sets.getUnchecked (i)->name == programNameSet)
                return i + 1;

        return 0;
    }

    MidiOutputDevice::~MidiOutputDevice()
    {
        notifyListenersOfDeletion();
        closeDevice();
    }

    void MidiOutputDevice::setEnabled (bool shouldBeEnabled)
    {
        if (shouldBeEnabled == enabled && ! firstEnableCall)
            return;

        firstEnableCall = false;
        enabled = shouldBeEnabled;

        if (shouldBeEnabled)
        {
            auto error = openDevice();
            enabled = error.isEmpty();
        }
        else
        {
            closeDevice();
        }
    }

    juce::String MidiOutputDevice::openDevice()
    {
        if (! enabled || opened)
            return {};

        juce::Logger::writeToLog ("opening MIDI out device:" + getName());

        if (deviceIndex >= 0)
        {
            auto ports = juce::MidiOutput::getAvailableDevices();

            if (juce::isPositiveAndBelow (deviceIndex, ports.size()))
                port = juce::MidiOutput::openDevice (ports[deviceIndex].identifier);

            if (port == nullptr)
            {
                juce::Logger::writeToLog ("*** ERROR: Failed to open MIDI output " + getName());
                return TRANS ("Couldn't open device");
            }
        }

        opened = true;
        return {};
    }

    void MidiOutputDevice::closeDevice()
    {
        if (port != nullptr)
        {
            juce::Logger::writeToLog ("closing MIDI output: " + getName());
            port.reset();
        }

        opened = false;
    }
}
