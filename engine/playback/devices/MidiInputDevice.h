#pragma once

#include "engine/playback/devices/InputDevice.h"

namespace quellmark::engine
{
    /**
        The common base of every MIDI input: the physical port, the virtual input that
        merges other inputs and the track MIDI input.
    */
    class MidiInputDevice  : public InputDevice
    {
    public:
        MidiInputDevice (Engine&, const juce::String& type, const juce::String& name);
        ~MidiInputDevice() override;

        bool isMidi() const override                        { return true; }

        /** Opens (or closes) the device; the device is enabled only when opening
            succeeded. The first call after construction always acts, even when the
            state does not change. */
        void setEnabled (bool) override;

    protected:
        /** Returns an error text, empty on success. */
        virtual juce::String openDevice() = 0;
        virtual void closeDevice() = 0;

    private:
        bool firstEnableCall = true;

        JUCE_DECLARE_NON_COPYABLE (MidiInputDevice)
    };
}
