#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include "engine/playback/devices/MidiInputDevice.h"

#include <atomic>
#include <memory>

namespace quellmark::engine
{
    /**
        A MIDI input port of the system. Besides feeding tracks it can be an edit's
        source of MIDI timecode and of MIDI machine control; the edit sets those flags
        from its own settings.
    */
    class PhysicalMidiInputDevice  : public MidiInputDevice,
                                     private juce::MidiInputCallback
    {
    public:
        /** deviceIndex is the port's index in the system's list of MIDI inputs. */
        PhysicalMidiInputDevice (Engine&, const juce::String& name, int deviceIndex);
        ~PhysicalMidiInputDevice() override;

        InputDeviceKind getDeviceKind() const override      { return midiInput; }

        const int deviceIndex;

        /** Set by the edit; read on the MIDI callback thread. */
        std::atomic<bool> isTimecodeSource { false }, isMachineControlSource { false }, ignoresTimecodeHours { false };

    protected:
        juce::String openDevice() override;
        void closeDevice() override;

    private:
        std::unique_ptr<juce::MidiInput> port;

        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

        JUCE_DECLARE_NON_COPYABLE (PhysicalMidiInputDevice)
    };
}
