#pragma once

#include "engine/playback/devices/OutputDevice.h"

namespace quellmark::engine
{
    /**
        A channel or stereo pair of the open audio device that edits play through.
    */
    class WaveOutputDevice  : public OutputDevice
    {
    public:
        WaveOutputDevice (Engine&, const juce::String& name);
        ~WaveOutputDevice() override;

        void setEnabled (bool) override;

    protected:
        // The channels belong to the audio device, which the device manager opens.
        juce::String openDevice() override      { return {}; }
        void closeDevice() override             {}

    private:
        JUCE_DECLARE_NON_COPYABLE (WaveOutputDevice)
    };
}
