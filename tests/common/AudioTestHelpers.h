#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quellmark::testing
{
    /** Every sample of an audio file, read with JUCE's own readers; an empty buffer when
        the file can't be read. */
    inline juce::AudioBuffer<float> readAudioFile (const juce::File& f)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        return b;
    }

    /** Replaces the file with a WAV file of the signal, with as many channels as the
        signal has; false when it can't be written. 32 bits are written as floats. */
    inline bool writeWavFile (const juce::File& f, const juce::AudioBuffer<float>& signal, double sampleRate,
                              int bitsPerSample, const juce::StringPairArray& metadata = {})
    {
        f.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (f);

        if (stream->failedToOpen())
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate,
                                                                                                 (unsigned int) signal.getNumChannels(),
                                                                                                 bitsPerSample, metadata, 0));
        if (writer == nullptr)
            return false;

        stream.release();
        return writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    }
}
