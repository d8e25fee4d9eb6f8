#pragma once

#include "engine/audio_files/CheckedAudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The engine's own raw audio format: a 512-byte little-endian header (magic
        "QMKF", data offset, sample rate, length in frames, channels, byte order)
        followed by interleaved 32-bit floats. It is what freeze files and
        ".qmkaudio" files are written in, and it can be memory-mapped as it is.
    */
    class FloatAudioFormat  : public juce::AudioFormat,
                              public CheckedAudioFormat
    {
    public:
        FloatAudioFormat();
        ~FloatAudioFormat() override;

        static constexpr int headerSize = 512;

        /** The sample rates the writer accepts and the reader opens: 22050 Hz, which is
            offered for writing, and every rate from 32000 to 192000 Hz. */
        static constexpr int lowSampleRate = 22050;
        static constexpr int minSampleRate = 32000;
        static constexpr int maxSampleRate = 192000;
        static constexpr int maxChannels = 16;

        //==============================================================================
        juce::Array<int> getPossibleSampleRates() override;
        juce::Array<int> getPossibleBitDepths() override;
        bool canDoStereo() override;
        bool canDoMono() override;
        bool isCompressed() override;

        /** Accepts ".qmkaudio", ".freeze" and files without any extension. */
        bool canHandleFile (const juce::File&) override;

        /** Refuses what createReaderFor refuses, saying why. */
        juce::Result checkStream (juce::InputStream&) override;

        juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool deleteStreamIfOpeningFails) override;

        using juce::AudioFormat::createMemoryMappedReader;
        juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (const juce::File&) override;

        using juce::AudioFormat::createWriterFor;

        /** Always writes 32-bit floats: bits per sample, metadata and quality are ignored.
            Returns null (leaving the stream to the caller) for a sample rate or channel
            count that the reader would refuse. */
        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double sampleRate,
                                                  unsigned int numChannels, int bitsPerSample,
                                                  const juce::StringPairArray& metadataValues,
                                                  int qualityOptionIndex) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatAudioFormat)
    };
}
