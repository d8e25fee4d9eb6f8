#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace quellmark::engine
{
    class Engine;
    class MidiInputDevice;
    class MidiOutputDevice;
    class OutputDevice;
    class WaveOutputDevice;

    /** The engine's audio device manager: JUCE's device types (when the engine
        behaviour wants them) followed by our headless device type, so that there is
        always a device to open, even on a machine without a sound card.
    */
    class QuellmarkEngineAudioDeviceManager  : public juce::AudioDeviceManager
    {
    public:
        explicit QuellmarkEngineAudioDeviceManager (Engine&);

        void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) override;

        Engine& engine;
    };

    //==============================================================================
    /**
        Owns the engine's audio device manager, its MIDI and wave device lists and
        the stored device settings, and is the callback of the open audio device.
    */
    class DeviceManager  : public juce::ChangeBroadcaster,
                           private juce::ChangeListener,
                           private juce::AudioIODeviceCallback
    {
    public:
        explicit DeviceManager (Engine&);
        ~DeviceManager() override;

        /** Opens the MIDI and audio devices with the stored settings and builds the
            device lists (the engine calls it when its behaviour asks for it). */
        void openDevices();

        /** Stops being the audio device's callback and empties the device lists. */
        void closeDevices();

        /** Scans the system's MIDI ports. */
        void initialiseMidi();

        /** Restores the stored audio device setup ("audio_device_setup") and opens the
            audio device with the configured channel counts; without a stored setup the
            default device opens. */
        void loadSettings();

        /** Stores the audio device setup last chosen explicitly. */
        void storeSettings();

        /** Rebuilds the wave input and output device lists from the current audio device. */
        void rebuildWaveDeviceList();

        /** True once the devices have been opened: from then on the manager chooses and
            stores default devices whenever its lists change. */
        bool areDevicesOpen() const noexcept        { return devicesOpened; }

        juce::AudioDeviceManager& getAudioDeviceManager() noexcept   { return deviceManager; }

        juce::StringArray getWaveInputDeviceNames() const     { return waveInputNames; }
        juce::StringArray getWaveOutputDeviceNames() const    { return waveOutputNames; }
        juce::StringArray getMidiInputDeviceNames() const     { return midiInputNames; }
        juce::StringArray getMidiOutputDeviceNames() const    { return midiOutputNames; }

        //==============================================================================
        /** The MIDI inputs (physical ports first) and outputs, in list order. The
            input list is read and changed under its lock, which the device thread
            also takes. Message thread. */
        int getNumMidiInDevices() const;
        MidiInputDevice* getMidiInputAt (int index) const;
        int getNumMidiOutDevices() const                    { return midiOutputDevices.size(); }
        MidiOutputDevice* getMidiOutDevice (int index) const    { return midiOutputDevices[index]; }

        /** The wave outputs, one per channel pair of the open audio device. Message thread. */
        int getNumWaveOutDevices() const                    { return waveOutputDevices.size(); }
        WaveOutputDevice* getWaveOutDevice (int index) const    { return waveOutputDevices[index]; }

        /** Appends a device made elsewhere (one that is no system port, such as a test's
            own); it lives until the lists are rebuilt or the devices close. */
        void addMidiInputDevice (std::unique_ptr<MidiInputDevice>);
        void addMidiOutputDevice (std::unique_ptr<MidiOutputDevice>);

        /** The wave or MIDI output device of that name, or null. "(default audio output)"
            and "(default MIDI output)" give the current default devices. Message thread. */
        OutputDevice* findOutputDeviceWithName (const juce::String&) const;

        /** The system's port names with duplicates numbered the way JUCE numbers them
            ("X", "X (2)"), ignoring case, the first one unchanged. */
        static juce::StringArray makePortNamesUnique (juce::StringArray);

        /** Indexes into the device lists, -1 for none. */
        int getDefaultWaveOutIndex() const noexcept     { return defaultWaveOutIndex; }
        int getDefaultWaveInIndex() const noexcept      { return defaultWaveInIndex; }
        int getDefaultMidiOutIndex() const noexcept     { return defaultMidiOutIndex; }
        int getDefaultMidiInIndex() const noexcept      { return defaultMidiInIndex; }

        /** "(default audio output)" and "(default MIDI output)": the names that stand for
            whichever device is the default; the translated forms are only for showing. */
        static juce::String getDefaultAudioOutputName (bool translated);
        static juce::String getDefaultMidiOutputName (bool translated);

        double getSampleRate() const;
        int getBlockSize() const;

        /** Channel counts asked of the audio device when it opens. */
        int inputChannelsToOpen = 512, outputChannelsToOpen = 512;

        Engine& engine;

    private:
        void validateDefaultDevices();
        juce::String getCurrentDeviceTypeName();

        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                               float* const* outputChannelData, int numOutputChannels,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override;
        void audioDeviceAboutToStart (juce::AudioIODevice*) override;
        void audioDeviceStopped() override;

        QuellmarkEngineAudioDeviceManager deviceManager;

        juce::StringArray waveInputNames, waveOutputNames, midiInputNames, midiOutputNames;

        juce::CriticalSection midiInputLock;
        juce::OwnedArray<MidiInputDevice> midiInputDevices;
        juce::OwnedArray<MidiOutputDevice> midiOutputDevices;
        juce::OwnedArray<WaveOutputDevice> waveOutputDevices;

        void deleteMidiDevices();
        int defaultWaveOutIndex = -1, defaultWaveInIndex = -1, defaultMidiOutIndex = -1, defaultMidiInIndex = -1;
        bool devicesOpened = false, isRebuilding = false;

        JUCE_DECLARE_NON_COPYABLE (DeviceManager)
    };
}
