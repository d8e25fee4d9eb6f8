#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/HeadlessAudioIODeviceType.h"
#include "engine/playback/devices/MidiOutputDevice.h"
#include "engine/playback/devices/PhysicalMidiInputDevice.h"
#include "engine/playback/devices/WaveOutputDevice.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/PropertyStorage.h"
#include "utilities/RealTimeThreadMarker.h"

namespace quellmark::engine
{
    namespace
    {
        // Two channels called anything become "Input 1" and "Input 2" (or outputs alike),
        // whatever the driver calls them.
        juce::StringArray getChannelNames (juce::AudioIODevice& device, bool isInput)
        {
            auto names = isInput ? device.getInputChannelNames() : device.getOutputChannelNames();

            if (names.size() == 2)
            {
                auto pattern = juce::translate (isInput ? "Input 123" : "Output 123");
                names = { pattern.replace ("123", "1"), pattern.replace ("123", "2") };
            }

            return names;
        }

        // "Output 1" and "Output 2" give "Output 1 + 2"; other pairs join both names.
        juce::String mergeChannelNames (const juce::String& a, const juce::String& b)
        {
            auto digitsOfB = b.substring (b.trimCharactersAtEnd ("0123456789").length());

            if (digitsOfB.isNotEmpty()
                 && a.trimCharactersAtEnd ("0123456789") == b.trimCharactersAtEnd ("0123456789")
                 && a.getLastCharacter() >= '0' && a.getLastCharacter() <= '9')
                return a + " + " + digitsOfB;

            return a + " + " + b;
        }

        int firstValidIndex (int index, int listSize)
        {
            if (juce::isPositiveAndBelow (index, listSize))
                return index;

            return listSize > 0 ? 0 : -1;
        }
    }

    //==============================================================================
    QuellmarkEngineAudioDeviceManager::QuellmarkEngineAudioDeviceManager (Engine& e)
        : engine (e)
    {
    }

    void QuellmarkEngineAudioDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
    {
        if (engine.getEngineBehaviour().shouldCreateDefaultAudioDeviceTypes (types))
            juce::AudioDeviceManager::createAudioDeviceTypes (types);

        // Added after the standard types, so that a real device is preferred wherever there is one.
        types.add (std::make_unique<HeadlessAudioIODeviceType>());
    }

    //==============================================================================
    DeviceManager::DeviceManager (Engine& e)
        : engine (e), deviceManager (e)
    {
        deviceManager.addChangeListener (this);
    }

    DeviceManager::~DeviceManager()
    {
        deviceManager.removeChangeListener (this);
        deviceManager.removeAudioCallback (this);
        deleteMidiDevices();
        waveOutputDevices.clear();
        deviceManager.closeAudioDevice();
    }

    void DeviceManager::deleteMidiDevices()
    {
        midiOutputDevices.clear();

        // Taken out of the list under the lock, deleted outside it: closing a port
        // waits for its callback thread, which must not wait for this lock meanwhile.
        juce::OwnedArray<MidiInputDevice> oldInputs;

        {
            const juce::ScopedLock sl (midiInputLock);
            oldInputs.swapWith (midiInputDevices);
        }
    }

    int DeviceManager::getNumMidiInDevices() const
    {
        const juce::ScopedLock sl (midiInputLock);
        return midiInputDevices.size();
    }

    MidiInputDevice* DeviceManager::getMidiInputAt (int index) const
    {
        const juce::ScopedLock sl (midiInputLock);
        return midiInputDevices[index];
    }

    void DeviceManager::addMidiInputDevice (std::unique_ptr<MidiInputDevice> device)
    {
        jassert (device != nullptr);
        const juce::ScopedLock sl (midiInputLock);
        midiInputDevices.add (std::move (device));
    }

    void DeviceManager::addMidiOutputDevice (std::unique_ptr<MidiOutputDevice> device)
    {
        jassert (device != nullptr);
        midiOutputDevices.add (std::move (device));
    }

    OutputDevice* DeviceManager::findOutputDeviceWithName (const juce::String& name) const
    {
        if (name == getDefaultAudioOutputName (false))
            return waveOutputDevices[defaultWaveOutIndex];

        if (name == getDefaultMidiOutputName (false))
            return midiOutputDevices[defaultMidiOutIndex];

        for (auto* d : waveOutputDevices)
            if (d->getName() == name)
                return d;

        for (auto* d : midiOutputDevices)
            if (d->getName() == name)
                return d;

        return nullptr;
    }

    juce::StringArray DeviceManager::makePortNamesUnique (juce::StringArray names)
    {
        names.appendNumbersToDuplicates (true, false);
        return names;
    }

    juce::String DeviceManager::getDefaultAudioOutputName (bool translated)
    {
        return translated ? "(" + TRANS ("Default audio output") + ")" : "(default audio output)";
    }

    juce::String DeviceManager::getDefaultMidiOutputName (bool translated)
    {
        return translated ? "(" + TRANS ("Default MIDI output") + ")" : "(default MIDI output)";
    }

    void DeviceManager::openDevices()
    {
        inputChannelsToOpen = 512;
        outputChannelsToOpen = 512;

        initialiseMidi();
        loadSettings();
        devicesOpened = true;
        rebuildWaveDeviceList();
    }

    void DeviceManager::closeDevices()
    {
        deviceManager.removeAudioCallback (this);
        deleteMidiDevices();
        waveOutputDevices.clear();

        midiOutputNames.clear();
        midiInputNames.clear();
        waveInputNames.clear();
        waveOutputNames.clear();
    }

    void DeviceManager::initialiseMidi()
    {
        deleteMidiDevices();

        juce::StringArray inputNames, outputNames;

        for (auto& d : juce::MidiInput::getAvailableDevices())
            inputNames.add (d.name);

        for (auto& d : juce::MidiOutput::getAvailableDevices())
            outputNames.add (d.name);

        midiInputNames = makePortNamesUnique (inputNames);
        midiOutputNames = makePortNamesUnique (outputNames);

        for (int i = 0; i < midiOutputNames.size(); ++i)
            addMidiOutputDevice (std::make_unique<MidiOutputDevice> (engine, midiOutputNames[i], i));

        for (int i = 0; i < midiInputNames.size(); ++i)
            addMidiInputDevice (std::make_unique<PhysicalMidiInputDevice> (engine, midiInputNames[i], i));

        validateDefaultDevices();
    }

    void DeviceManager::loadSettings()
    {
        juce::String error;

        if (auto xml = engine.getPropertyStorage().getXmlSetting (SettingID::audio_device_setup))
        {
            error = deviceManager.initialise (inputChannelsToOpen, outputChannelsToOpen, xml.get(), true, {});
        }
        else
        {
            deviceManager.closeAudioDevice();
            error = deviceManager.initialise (inputChannelsToOpen, outputChannelsToOpen, nullptr, true, {});
        }

        if (error.isNotEmpty())
            juce::Logger::writeToLog ("*** ERROR: AudioDeviceManager init: " + error);

        auto& storage = engine.getPropertyStorage();
        auto typeName = getCurrentDeviceTypeName();
        defaultWaveOutIndex = storage.getItemSetting (SettingID::defaultWaveDevice, typeName, 0);
        defaultWaveInIndex = storage.getItemSetting (SettingID::defaultWaveInDevice, typeName, 0);

        juce::Logger::writeToLog ("Audio block size: " + juce::String (getBlockSize())
                                    + "  Rate: " + juce::String ((int) getSampleRate()));
    }

    void DeviceManager::storeSettings()
    {
        if (auto xml = deviceManager.createStateXml())
            engine.getPropertyStorage().setXmlSetting (SettingID::audio_device_setup, *xml);
    }

    void DeviceManager::rebuildWaveDeviceList()
    {
        // A device change during the rebuild (the callback restarting a device) must not nest.
        if (isRebuilding)
            return;

        const juce::ScopedValueSetter<bool> rebuilding (isRebuilding, true);
        juce::Logger::writeToLog ("Rebuilding Wave Device List...");

        deviceManager.removeAudioCallback (this);
        waveInputNames.clear();
        waveOutputNames.clear();

        if (auto* device = deviceManager.getCurrentAudioDevice())
        {
            // Inputs are single channels, outputs stereo pairs.
            waveInputNames = getChannelNames (*device, true);

            auto outputs = getChannelNames (*device, false);

            for (int i = 0; i < outputs.size(); i += 2)
                waveOutputNames.add (i + 1 < outputs.size() ? mergeChannelNames (outputs[i], outputs[i + 1])
                                                            : outputs[i]);
        }

        for (auto& name : waveInputNames)
            juce::Logger::writeToLog ("Wave In: " + name);

        waveOutputDevices.clear();

        for (auto& name : waveOutputNames)
        {
            juce::Logger::writeToLog ("Wave Out: " + name);
            waveOutputDevices.add (std::make_unique<WaveOutputDevice> (engine, name));
        }

        storeSettings();
        validateDefaultDevices();
        sendChangeMessage();

        deviceManager.addAudioCallback (this);
    }

    void DeviceManager::validateDefaultDevices()
    {
        if (! devicesOpened)
            return;

        auto& storage = engine.getPropertyStorage();
        auto typeName = getCurrentDeviceTypeName();

        auto validate = [] (int& index, int listSize) -> bool
        {
            auto newIndex = firstValidIndex (index, listSize);
            const bool changed = newIndex != index;
            index = newIndex;
            return changed && newIndex >= 0;
        };

        if (validate (defaultWaveOutIndex, waveOutputNames.size()))
            storage.setItemSetting (SettingID::defaultWaveDevice, typeName, defaultWaveOutIndex);

        if (validate (defaultMidiOutIndex, midiOutputNames.size()))
            storage.setSetting (SettingID::defaultMidiDevice, defaultMidiOutIndex);

        if (validate (defaultWaveInIndex, waveInputNames.size()))
            storage.setItemSetting (SettingID::defaultWaveInDevice, typeName, defaultWaveInIndex);

        if (validate (defaultMidiInIndex, midiInputNames.size()))
            storage.setSetting (SettingID::defaultMidiInDevice, defaultMidiInIndex);
    }

    juce::String DeviceManager::getCurrentDeviceTypeName()
    {
        if (auto* type = deviceManager.getCurrentDeviceTypeObject())
            return type->getTypeName();

        return {};
    }

    double DeviceManager::getSampleRate() const
    {
        if (auto* device = deviceManager.getCurrentAudioDevice())
            return device->getCurrentSampleRate();

        return 44100.0;
    }

    int DeviceManager::getBlockSize() const
    {
        if (auto* device = deviceManager.getCurrentAudioDevice())
            return device->getCurrentBufferSizeSamples();

        return 256;
    }

    void DeviceManager::changeListenerCallback (juce::ChangeBroadcaster*)
    {
        if (devicesOpened)
            rebuildWaveDeviceList();
    }

    //==============================================================================
    void DeviceManager::audioDeviceIOCallbackWithContext (const float* const*, int,
                                                          float* const* outputChannelData, int numOutputChannels,
                                                          int numSamples, const juce::AudioIODeviceCallbackContext&)
    {
        const quellmark_utilities::RealTimeThreadMarker::ScopedSection audioThread;

        // LATER(EngineNodePlayer): the active playback contexts play into the outputs;
        // they stay silent here.
        for (int i = 0; i < numOutputChannels; ++i)
            if (outputChannelData[i] != nullptr)
                juce::FloatVectorOperations::clear (outputChannelData[i], numSamples);
    }

    void DeviceManager::audioDeviceAboutToStart (juce::AudioIODevice*) {}
    void DeviceManager::audioDeviceStopped() {}
}
