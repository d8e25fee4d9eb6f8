#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace quellmark::engine
{
    /** An audio device type with one device that needs no sound card: a thread
        drives the callback at the block rate, paced by the clock, feeding it two
        channels of silence and taking two output channels that go nowhere.
        It lets the engine play and record on machines without audio hardware.
    */
    class HeadlessAudioIODeviceType  : public juce::AudioIODeviceType
    {
    public:
        HeadlessAudioIODeviceType();

        static constexpr const char* typeName = "Headless";
        static constexpr const char* deviceName = "Headless Audio Device";

        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool wantInputNames) const override;
        int getDefaultDeviceIndex (bool forInput) const override;
        int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
        bool hasSeparateInputsAndOutputs() const override;
        juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                           const juce::String& inputDeviceName) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeadlessAudioIODeviceType)
    };
}
