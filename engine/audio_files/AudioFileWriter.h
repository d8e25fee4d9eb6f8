#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/audio_files/AudioFile.h"

namespace quellmark::engine
{
    //==============================================================================
    /**
        The one way the engine writes an audio file. Before opening the file it makes
        every reader of the engine let go of it, and after closing it has the audio
        file manager re-read the file and tell the views.

        A file that already exists is replaced. appendBuffer, isOpen and closeForWriting
        may be called from different threads.
    */
    class AudioFileWriter  : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<AudioFileWriter>;

        AudioFileWriter (const AudioFile&, juce::AudioFormat*, int numChannels, double sampleRate,
                         int bitsPerSample, const juce::StringPairArray& metadata, int qualityOptionIndex);

        /** Closes the file. */
        ~AudioFileWriter() override;

        const AudioFile& getFile() const noexcept       { return file; }

        bool isOpen() const;

        /** The open file's channel count and sample rate; 0 once closed. */
        int getNumChannels() const;
        double getSampleRate() const;

        /** Writes the first numSamples (at most the buffer's length) of every channel.
            False when the writer is closed or the write failed. */
        bool appendBuffer (const juce::AudioBuffer<float>&, int numSamples);

        /** Copies numSamples of the reader from startSample on (-1: up to its end) in the
            reader's own sample format. False when the writer is closed or the copy failed. */
        bool writeFromAudioReader (juce::AudioFormatReader&, juce::int64 startSample, juce::int64 numSamples);

        /** Finishes the file; later appends fail. Safe to call more than once. */
        void closeForWriting();

        /** How many samples are written between flushes of the file. */
        static constexpr int samplesPerFlush = 288000;

    private:
        AudioFile file;
        int samplesUntilFlush = samplesPerFlush;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        juce::CriticalSection writerLock;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFileWriter)
    };
}
