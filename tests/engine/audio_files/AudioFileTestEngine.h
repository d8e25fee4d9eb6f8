#pragma once

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileUtils.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/engine/utilities/MemoryPropertyStorage.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quellmark::testing
{
    /** An engine without devices and a folder for the audio files a test writes. */
    struct AudioFileTestEngine
    {
        struct NoDevicesBehaviour  : public engine::EngineBehaviour
        {
            bool openDevicesAtStartup() override    { return false; }
            bool useMultichannelAudio() override    { return multichannel; }
            bool multichannel = false;
        };

        AudioFileTestEngine()
            : engine (std::make_unique<MemoryPropertyStorage> (settings, createTemporaryFolder ("audio-engine")),
                      nullptr,
                      makeBehaviour())
        {
        }

        std::unique_ptr<engine::EngineBehaviour> makeBehaviour()
        {
            auto b = std::make_unique<NoDevicesBehaviour>();
            behaviour = b.get();
            return b;
        }

        /** A recognisable signal: every channel and frame has its own value. */
        static juce::AudioBuffer<float> makeSignal (int numChannels, int numFrames)
        {
            juce::AudioBuffer<float> buffer (numChannels, numFrames);

            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < numFrames; ++i)
                    buffer.setSample (c, i, (float) (((i * 7 + c * 50) % 200) - 100) / 128.0f);

            return buffer;
        }

        engine::AudioFile writeFile (const juce::String& name, const juce::AudioBuffer<float>& signal,
                                     int bitsPerSample = 16, double sampleRate = 44100.0)
        {
            auto f = folder.getChildFile (name);
            f.deleteFile();

            std::unique_ptr<juce::AudioFormat> format;

            if (f.hasFileExtension ("ogg"))
                format = std::make_unique<juce::OggVorbisAudioFormat>();
            else
                format = std::make_unique<juce::WavAudioFormat>();

            auto stream = std::make_unique<juce::FileOutputStream> (f);
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate,
                                                                                      (unsigned int) signal.getNumChannels(),
                                                                                      bitsPerSample, {}, 0));
            jassert (writer != nullptr);
            stream.release();
            writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
            return { engine, f };
        }

        /** Every sample of the file, read through the engine's own formats; empty when it can't be read. */
        juce::AudioBuffer<float> readAll (const juce::File& f)
        {
            juce::AudioFormat* format = nullptr;
            auto reader = engine::AudioFileUtils::createReaderFindingFormat (engine, f, format);

            if (reader == nullptr)
                return {};

            juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
            return buffer;
        }

        /** What JUCE's own reader makes of the file. */
        static juce::AudioBuffer<float> readWithJuce (const juce::File& f)
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
            jassert (reader != nullptr);

            juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
            return buffer;
        }

        juce::PropertySet settings;     // before the engine, which keeps a reference to it
        NoDevicesBehaviour* behaviour = nullptr;
        engine::Engine engine;
        juce::File folder { createTemporaryFolder ("audio-files") };
    };
}
