#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quellmark::engine
{
    class RexSystem;

    //==============================================================================
    /**
        Decodes a whole REX2 loop when made: the decoder renders each slice and the
        slices are laid out at the loop's own tempo (overlaps sum), so every read is
        a copy from memory.

        Metadata: "rex denominator", "rex numerator", "rex tempo" and, when the loop
        has slices, "rex beat points" (each slice's start frame, joined with ";").
    */
    class RexAudioFormatReader  : public juce::AudioFormatReader
    {
    public:
        /** Reads the stream to its end and decodes it; the reader owns the stream.
            Without a system given, the process's RexSystem is used (made on first use). */
        RexAudioFormatReader (juce::InputStream*, const juce::String& formatName, RexSystem* systemToUse = nullptr);

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override;

        /** Decodes a file held in memory into data; false when the decoder is missing,
            refuses the file or reports values the engine can't use. */
        bool decompress (const void* fileData, size_t fileSize);

        // The decoder's values are checked before anything is allocated: a loop outside
        // these limits is taken as a damaged file.
        static constexpr int maxNumChannels = 2;
        static constexpr int maxSampleRate = 384000;
        static constexpr double maxLengthSeconds = 300.0;

        juce::AudioBuffer<float> data;
        bool ok = false;

    private:
        RexSystem* system;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RexAudioFormatReader)
    };
}
