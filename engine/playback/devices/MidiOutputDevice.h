#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include "engine/playback/devices/MidiTimecodeGenerator.h"
#include "engine/playback/devices/OutputDevice.h"

#include <atomic>
#include <memory>

namespace quellmark::engine
{
    /**
        A MIDI output port of the system. Tracks, machine control and control surfaces
        send to it; it can also send MIDI timecode following an edit.
    */
    class MidiOutputDevice  : public OutputDevice
    {
    public:
        /** deviceIndex is the port's index in the system's list of MIDI outputs; a
            negative index makes a device without a port, which opens all the same. */
        MidiOutputDevice (Engine&, const juce::String& name, int deviceIndex);
        ~MidiOutputDevice() override;

        bool isMidi() const override                        { return true; }

        /** Opens (or closes) the port; the device is enabled only when opening
            succeeded. The first call after construction always acts. */
        void setEnabled (bool) override;

        /** True while the device is open (enabled and opened successfully). */
        bool isOpen() const noexcept                        { return opened; }

        MidiTimecodeGenerator& getTimecodeGenerator() noexcept  { return timecodeGenerator; }

        const int deviceIndex;

        /** The name of the program-name set of the engine's MidiProgramManager that names
            this device's patches ("programNames"); at first the manager's default set. */
        juce::String programNameSet;

        /** 1 + the position of the first user set named programNameSet, or 0 (General
            MIDI) when no set has that name. */
        int getProgramNameSetIndex() const;

        /** Set by the edit when this output is its machine-control destination. */
        std::atomic<bool> sendsMachineControl { false };

    protected:
        juce::String openDevice() override;
        void closeDevice() override;

    private:
        MidiTimecodeGenerator timecodeGenerator;
        std::unique_ptr<juce::MidiOutput> port;
        bool opened = false, firstEnableCall = true;

        JUCE_DECLARE_NON_COPYABLE (MidiOutputDevice)
    };
}
