#include "engine/model/edit/Edit.h"

#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/MidiOutputDevice.h"
#include "engine/playback/devices/PhysicalMidiInputDevice.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/UIBehaviour.h"

// The MIDI timecode and machine-control devices of an edit, and the warning of live
// MIDI that reached nothing.

namespace quellmark::engine
{
    namespace
    {
        // Searched from the last device to the first, each read under the list's lock.
        MidiInputDevice* findMidiInputNamed (DeviceManager& dm, const juce::String& name)
        {
            for (int i = dm.getNumMidiInDevices(); --i >= 0;)
                if (auto* device = dm.getMidiInputAt (i); device != nullptr && device->getName() == name)
                    return device;

            return nullptr;
        }

        MidiOutputDevice* findMidiOutputNamed (DeviceManager& dm, const juce::String& name)
        {
            for (int i = dm.getNumMidiOutDevices(); --i >= 0;)
                if (auto* device = dm.getMidiOutDevice (i); device != nullptr && device->getName() == name)
                    return device;

            return nullptr;
        }

        // A device's name; no device (an empty name) removes the property.
        void storeDeviceName (juce::CachedValue<juce::String>& value, const juce::String& name)
        {
            if (name.isNotEmpty())
                value = name;
            else
                value.resetToDefault();
        }
    }

    MidiInputDevice* Edit::getCurrentMidiTimecodeSource() const
    {
        auto& dm = engine.getDeviceManager();

        if (auto* device = findMidiInputNamed (dm, midiTimecodeSourceDevice.get()))
            return device;

        return dm.getMidiInputAt (0);
    }

    MidiInputDevice* Edit::getCurrentMidiMachineControlSource() const
    {
        return findMidiInputNamed (engine.getDeviceManager(), midiMachineControlSourceDevice.get());
    }

    MidiOutputDevice* Edit::getCurrentMidiMachineControlDest() const
    {
        return findMidiOutputNamed (engine.getDeviceManager(), midiMachineControlDestDevice.get());
    }

    void Edit::setMidiTimecodeSource (MidiInputDevice* device)
    {
        storeDeviceName (midiTimecodeSourceDevice, device != nullptr ? device->getName() : juce::String());
        updateMidiTimecodeDevices();
        restartPlayback();
    }

    void Edit::setMidiMachineControlSource (MidiInputDevice* device)
    {
        storeDeviceName (midiMachineControlSourceDevice, device != nullptr ? device->getName() : juce::String());
        updateMidiTimecodeDevices();
        restartPlayback();
    }

    void Edit::setMidiMachineControlDest (MidiOutputDevice* device)
    {
        storeDeviceName (midiMachineControlDestDevice, device != nullptr ? device->getName() : juce::String());
        updateMidiTimecodeDevices();
        restartPlayback();
    }

    void Edit::enableTimecodeSync (bool shouldBeEnabled)
    {
        if (midiTimecodeEnabled.get() == shouldBeEnabled)
            return;

        midiTimecodeEnabled = shouldBeEnabled;

        if (shouldBeEnabled)
        {
            if (auto* source = getCurrentMidiTimecodeSource())
                midiTimecodeSourceDevice = source->getName();
            else
                engine.getUIBehaviour().showWarningMessage (TRANS ("No MIDI input was selected to be the timecode source"));
        }

        updateMidiTimecodeDevices();
        restartPlayback();
    }

    void Edit::updateMidiTimecodeDevices()
    {
        auto& dm = engine.getDeviceManager();
        const bool timecodeEnabled = midiTimecodeEnabled.get();
        const auto timecodeSource = midiTimecodeSourceDevice.get();
        const auto machineControlSource = midiMachineControlSourceDevice.get();
        const auto machineControlDest = midiMachineControlDestDevice.get();

        for (int i = dm.getNumMidiInDevices(); --i >= 0;)
        {
            if (auto* physical = dynamic_cast<PhysicalMidiInputDevice*> (dm.getMidiInputAt (i)))
            {
                physical->isTimecodeSource = timecodeEnabled && physical->getName() == timecodeSource;
                physical->isMachineControlSource = physical->getName() == machineControlSource;
                physical->ignoresTimecodeHours = midiTimecodeIgnoringHours.get();
            }
        }

        for (int i = dm.getNumMidiOutDevices(); --i >= 0;)
        {
            if (auto* output = dm.getMidiOutDevice (i))
            {
                output->sendsMachineControl = output->getName() == machineControlDest;

                if (output->isOpen())
                    output->getTimecodeGenerator().setFrameRate (this);
            }
        }
    }

    //==============================================================================
    void Edit::addWastedMidiMessagesListener (WastedMidiMessagesListener* l)
    {
        wastedMidiMessagesListeners.add (l);
    }

    void Edit::removeWastedMidiMessagesListener (WastedMidiMessagesListener* l)
    {
        wastedMidiMessagesListeners.remove (l);
    }

    void Edit::warnOfWastedMidiMessages (InputDeviceInstance* instance, Track* track)
    {
        wastedMidiMessagesListeners.call ([&] (WastedMidiMessagesListener& l) { l.warnOfWastedMidiMessages (instance, track); });
    }
}
