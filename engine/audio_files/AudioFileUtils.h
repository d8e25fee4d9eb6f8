#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace quellmark::engine
{
    class Engine;

    /** Shared operations on audio files: opening readers and writers with the engine's
        formats, copying sections, trimming silence, reversing, and the Broadcast Wave
        time reference. They report failure by their results (null, -1, false, an empty
        range) and run on the calling thread. */
    namespace AudioFileUtils
    {
        /** Tries the read formats in order and returns the first reader that opens the
            file, with the format that made it; null when none can read it. */
        std::unique_ptr<juce::AudioFormatReader> createReaderFindingFormat (Engine&, const juce::File&,
                                                                            juce::AudioFormat*& formatUsed);

        /** Opens a writer on the file. Whatever the file held before is replaced: the bytes
            beyond what the new writer writes are cut off. Null when the file can't be opened
            or the format refuses the parameters; the file is then left as it was. */
        std::unique_ptr<juce::AudioFormatWriter> createWriterFor (juce::AudioFormat&, const juce::File&,
                                                                  double sampleRate, int numChannels, int bitsPerSample,
                                                                  const juce::StringPairArray& metadata,
                                                                  int qualityOptionIndex);

        /** Copies a range of samples into a new file whose format follows its extension; a
            whole file going to the same extension is copied unchanged. Returns the number of
            samples copied, or -1. */
        juce::int64 copySectionToNewFile (Engine&, std::unique_ptr<juce::AudioFormatReader> sourceReader,
                                          const juce::File& sourceFile, const juce::File& destFile,
                                          juce::Range<juce::int64> sampleRange);

        /** As above for a range in seconds, opening the source with the read formats. */
        juce::int64 copySectionToNewFile (Engine&, const juce::File& sourceFile, const juce::File& destFile,
                                          juce::Range<double> timeRange);

        /** From the first to the last sample louder than twice the given level (the end is
            the last loud sample itself); 0..0 for silence or an unreadable file. */
        juce::Range<juce::int64> findNonSilentRange (Engine&, const juce::File&, float levelDb);

        /** Cuts the file down to its non-silent range; returns the range kept, or 0..0 when
            the file was left unchanged. */
        juce::Range<juce::int64> trimSilence (Engine&, const juce::File&, float levelDb);

        /** Writes the source backwards into a WAV file, reporting progress from 0 to 1 and
            stopping when the job is asked to. A compressed source is decoded to a temporary
            WAV first when allowed. Samples keep their format: an integer source of 16 or 24
            bits gives every sample back unchanged (8-bit sources widen to 16 bits exactly);
            only a 32-bit integer source becomes 32-bit float. */
        bool reverse (Engine&, const juce::File& source, const juce::File& destination,
                      std::atomic<float>& progress, juce::ThreadPoolJob*, bool canConvertCompressedSource);

        //==============================================================================
        /** Decodes a whole stream of FLAC or Ogg Vorbis data (FormatType is
            juce::FlacAudioFormat or juce::OggVorbisAudioFormat) into the destination,
            written in the engine's format for its extension (WAV when none fits) at the
            data's rate, channel count and depth. The stream stays the caller's. True when
            all audio was written; on failure no partly written destination is left. */
        template <typename FormatType>
        bool readFromFormat (Engine&, juce::InputStream& encodedData, const juce::File& destination);

        extern template bool readFromFormat<juce::FlacAudioFormat> (Engine&, juce::InputStream&, const juce::File&);
        extern template bool readFromFormat<juce::OggVorbisAudioFormat> (Engine&, juce::InputStream&, const juce::File&);

        /** Appends the reader's whole audio to the output as one FLAC stream with the
            given metadata. The reader (which may be null) stays the caller's. False, with
            nothing appended, when there is no reader, its depth is not 16 or 24 bits, or
            encoding or copying fails. */
        bool writeFlacToStream (juce::AudioFormatReader*, juce::OutputStream&, const juce::StringPairArray& metadata);

        /** Where an archive entry of the given stored file name is unpacked: the part of
            the name after its last "/" inside the folder. An empty file for a name that
            could leave the folder or name no file: empty, ".", "..", or holding a
            path separator after that point. */
        juce::File getArchiveEntryDestination (const juce::File& folder, const juce::String& entryFileName);

        //==============================================================================
        /** Adds Broadcast Wave metadata with the given time reference in samples. */
        void addBWAVStartToMetadata (juce::StringPairArray& metadata, juce::int64 timeReferenceSamples);

        /** Patches the time reference of an existing Broadcast Wave file in place. */
        void setBWAVStartTime (const juce::File&, juce::int64 timeReferenceSamples);
    }
}
