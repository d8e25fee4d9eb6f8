#include "engine/playback/devices/HeadlessAudioIODeviceType.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int numChannels = 2;
        constexpr int defaultBufferSize = 512;
        constexpr double defaultSampleRate = 44100.0;

        juce::Array<double> getHeadlessSampleRates()   { return { 44100.0, 48000.0, 88200.0, 96000.0 }; }

        juce::Array<int> getHeadlessBufferSizes()
        {
            juce::Array<int> sizes;

            for (int size = 32; size <= 4096; size *= 2)
                sizes.add (size);

            return sizes;
        }

        template <typename Type>
        Type findNearest (const juce::Array<Type>& choices, Type wanted)
        {
            auto best = choices.getFirst();

            for (auto choice : choices)
                if (std::abs ((double) choice - (double) wanted) < std::abs ((double) best - (double) wanted))
                    best = choice;

            return best;
        }

        //==============================================================================
        class HeadlessAudioIODevice  : public juce::AudioIODevice,
                                       private juce::Thread
        {
        public:
            HeadlessAudioIODevice()
                : juce::AudioIODevice (HeadlessAudioIODeviceType::deviceName, HeadlessAudioIODeviceType::typeName),
                  juce::Thread ("Headless audio device")
            {
            }

            ~HeadlessAudioIODevice() override
            {
                close();
            }

            juce::StringArray getOutputChannelNames() override   { return { "Output 1", "Output 2" }; }
            juce::StringArray getInputChannelNames() override    { return { "Input 1", "Input 2" }; }
            juce::Array<double> getAvailableSampleRates() override   { return getHeadlessSampleRates(); }
            juce::Array<int> getAvailableBufferSizes() override      { return getHeadlessBufferSizes(); }
            int getDefaultBufferSize() override                      { return defaultBufferSize; }

            juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                               double newSampleRate, int newBufferSize) override
            {
                close();

                sampleRate = findNearest (getHeadlessSampleRates(), newSampleRate > 0 ? newSampleRate : defaultSampleRate);
                bufferSize = findNearest (getHeadlessBufferSizes(), newBufferSize > 0 ? newBufferSize : defaultBufferSize);

                activeInputs = inputChannels;
                activeInputs.setRange (numChannels, juce::jmax (0, activeInputs.getHighestBit() + 1 - numChannels), false);
                activeOutputs = outputChannels;
                activeOutputs.setRange (numChannels, juce::jmax (0, activeOutputs.getHighestBit() + 1 - numChannels), false);

                inputBuffer.setSize (juce::jmax (1, activeInputs.countNumberOfSetBits()), bufferSize);
                inputBuffer.clear();
                outputBuffer.setSize (juce::jmax (1, activeOutputs.countNumberOfSetBits()), bufferSize);

                opened = true;
                return {};
            }

            void close() override
            {
                stop();
                opened = false;
            }

            bool isOpen() override       { return opened; }

            void start (juce::AudioIODeviceCallback* newCallback) override
            {
                if (! opened || newCallback == nullptr || newCallback == callback)
                    return;

                stop();

                // As with hardware devices, the callback hears about the format before its first block.
                newCallback->audioDeviceAboutToStart (this);

                {
                    const juce::ScopedLock sl (callbackLock);
                    callback = newCallback;
                }

                startThread (juce::Thread::Priority::highest);
            }

            void stop() override
            {
                juce::AudioIODeviceCallback* oldCallback = nullptr;

                {
                    const juce::ScopedLock sl (callbackLock);
                    std::swap (oldCallback, callback);
                }

                signalThreadShouldExit();
                notify();
                stopThread (-1);

                if (oldCallback != nullptr)
                    oldCallback->audioDeviceStopped();
            }

            bool isPlaying() override                        { return callback != nullptr; }
            juce::String getLastError() override             { return {}; }
            int getCurrentBufferSizeSamples() override       { return bufferSize; }
            double getCurrentSampleRate() override           { return sampleRate; }
            int getCurrentBitDepth() override                { return 32; }
            juce::BigInteger getActiveOutputChannels() const override   { return activeOutputs; }
            juce::BigInteger getActiveInputChannels() const override    { return activeInputs; }
            int getOutputLatencyInSamples() override         { return 0; }
            int getInputLatencyInSamples() override          { return 0; }

        private:
            void run() override
            {
                const auto blockMs = 1000.0 * bufferSize / sampleRate;
                auto startMs = juce::Time::getMillisecondCounterHiRes();
                juce::int64 blocksDone = 0;

                const auto numIns = activeInputs.countNumberOfSetBits();
                const auto numOuts = activeOutputs.countNumberOfSetBits();

                while (! threadShouldExit())
                {
                    const auto dueMs = startMs + (double) blocksDone * blockMs;
                    const auto nowMs = juce::Time::getMillisecondCounterHiRes();

                    if (nowMs < dueMs)
                    {
                        wait (juce::jmax (1, (int) (dueMs - nowMs)));
                        continue;
                    }

                    // After a long stall (a debugger, a suspended machine) the schedule starts
                    // again from now rather than rushing through the missed blocks.
                    if (nowMs - dueMs > 100.0 + blockMs)
                    {
                        startMs = nowMs;
                        blocksDone = 0;
                    }

                    {
                        const juce::ScopedLock sl (callbackLock);

                        if (callback != nullptr)
                        {
                            outputBuffer.clear();
                            callback->audioDeviceIOCallbackWithContext (inputBuffer.getArrayOfReadPointers(), numIns,
                                                                        outputBuffer.getArrayOfWritePointers(), numOuts,
                                                                        bufferSize, {});
                        }
                    }

                    ++blocksDone;
                }
            }

            juce::CriticalSection callbackLock;
            juce::AudioIODeviceCallback* callback = nullptr;
            juce::BigInteger activeInputs, activeOutputs;
            juce::AudioBuffer<float> inputBuffer, outputBuffer;
            double sampleRate = defaultSampleRate;
            int bufferSize = defaultBufferSize;
            bool opened = false;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeadlessAudioIODevice)
        };
    }

    //==============================================================================
    HeadlessAudioIODeviceType::HeadlessAudioIODeviceType()
        : juce::AudioIODeviceType (typeName)
    {
    }

    juce::StringArray HeadlessAudioIODeviceType::getDeviceNames (bool) const
    {
        return { deviceName };
    }

    int HeadlessAudioIODeviceType::getDefaultDeviceIndex (bool) const
    {
        return 0;
    }

    int HeadlessAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
    {
        return dynamic_cast<HeadlessAudioIODevice*> (device) != nullptr ? 0 : -1;
    }

    bool HeadlessAudioIODeviceType::hasSeparateInputsAndOutputs() const
    {
        return false;
    }

    juce::AudioIODevice* HeadlessAudioIODeviceType::createDevice (const juce::String& outputDeviceName,
                                                                  const juce::String& inputDeviceName)
    {
        if (outputDeviceName == deviceName || inputDeviceName == deviceName
             || (outputDeviceName.isEmpty() && inputDeviceName.isEmpty()))
            return std::make_unique<HeadlessAudioIODevice>().release();

        return nullptr;
    }
}
