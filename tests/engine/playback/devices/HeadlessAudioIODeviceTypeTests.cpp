#include "engine/playback/devices/HeadlessAudioIODeviceType.h"

#include "engine/playback/devices/DeviceManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct CountingCallback  : public juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                               float* const* outputs, int numOutputs,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            for (int i = 0; i < numInputs; ++i)
                for (int s = 0; s < numSamples; ++s)
                    if (inputs[i][s] != 0.0f)
                        inputsWereSilent = false;

            for (int i = 0; i < numOutputs; ++i)
                juce::FloatVectorOperations::fill (outputs[i], 0.5f, numSamples);

            lastBlockSize = numSamples;
            channels = numInputs * 10 + numOutputs;
            samples += numSamples;
        }

        void audioDeviceAboutToStart (juce::AudioIODevice* device) override
        {
            rateAtStart = device->getCurrentSampleRate();
            sizeAtStart = device->getCurrentBufferSizeSamples();
            ++starts;
        }

        void audioDeviceStopped() override      { ++stops; }

        std::atomic<juce::int64> samples { 0 };
        std::atomic<int> lastBlockSize { 0 }, channels { 0 }, starts { 0 }, stops { 0 };
        std::atomic<bool> inputsWereSilent { true };
        double rateAtStart = 0;
        int sizeAtStart = 0;
    };
}

TEST (HeadlessAudioIODeviceType, OffersOneDeviceWithTheUsualFormats)
{
    HeadlessAudioIODeviceType type;
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray (HeadlessAudioIODeviceType::deviceName));

    std::unique_ptr<juce::AudioIODevice> device (type.createDevice (HeadlessAudioIODeviceType::deviceName, {}));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getAvailableSampleRates(), (juce::Array<double> { 44100.0, 48000.0, 88200.0, 96000.0 }));
    EXPECT_EQ (device->getAvailableBufferSizes(), (juce::Array<int> { 32, 64, 128, 256, 512, 1024, 2048, 4096 }));
    EXPECT_EQ (device->getInputChannelNames().size(), 2);
    EXPECT_EQ (device->getOutputChannelNames().size(), 2);
    EXPECT_EQ (type.getIndexOfDevice (device.get(), false), 0);
}

// Through the engine's device manager, the headless device drives the callback
// at the chosen rate and block size, in real time.
TEST (HeadlessAudioIODeviceType, DrivesTheCallbackAtTheChosenRateAndBlockSize)
{
    quellmark::testing::TestEngine testEngine;
    auto& engine = testEngine.engine;

    auto& audio = engine.getDeviceManager().getAudioDeviceManager();
    ASSERT_EQ (audio.initialise (2, 2, nullptr, false), juce::String());
    audio.setCurrentAudioDeviceType (HeadlessAudioIODeviceType::typeName, true);

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = HeadlessAudioIODeviceType::deviceName;
    setup.inputDeviceName = HeadlessAudioIODeviceType::deviceName;
    setup.sampleRate = 48000.0;
    setup.bufferSize = 128;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    ASSERT_EQ (audio.setAudioDeviceSetup (setup, true), juce::String());

    CountingCallback callback;
    audio.addAudioCallback (&callback);
    EXPECT_EQ (callback.starts.load(), 1);
    EXPECT_EQ (callback.rateAtStart, 48000.0);
    EXPECT_EQ (callback.sizeAtStart, 128);

    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return callback.samples > 0; }));
    const auto startSamples = callback.samples.load();
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    quellmark::testing::runDispatchLoopFor (500);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    const auto rate = (double) (callback.samples - startSamples) / seconds;

    EXPECT_NEAR (rate, 48000.0, 48000.0 * 0.3);
    EXPECT_EQ (callback.lastBlockSize.load(), 128);
    EXPECT_EQ (callback.channels.load(), 22);
    EXPECT_TRUE (callback.inputsWereSilent.load());

    audio.removeAudioCallback (&callback);
    EXPECT_EQ (callback.stops.load(), 1);
    const auto samplesAfterStop = callback.samples.load();

    audio.closeAudioDevice();
    EXPECT_EQ (callback.samples.load(), samplesAfterStop);
}
