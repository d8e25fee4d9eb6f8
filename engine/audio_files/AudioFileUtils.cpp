#include "engine/audio_files/AudioFileUtils.h"

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioFileWriter.h"
#include "engine/audio_files/CheckedAudioFormats.h"
#include "engine/audio_files/ForwardingInputStream.h"
#include "engine/utilities/Engine.h"

#include <type_traits>

namespace quellmark::engine::AudioFileUtils
{
    namespace
    {
        constexpr int writeBufferSize = 32768;
        constexpr int silenceBlockSize = 32768;
        constexpr int reverseBlockSize = 65536;
        constexpr int bextSearchLength = 2048;
        constexpr int bextTimeReferenceOffset = 256 + 32 + 32 + 10 + 8;

        /** Presents a reader's samples back to front, in the reader's own sample format, so
            that a writer copies them without a detour through floats. Nothing is read past
            either end: those samples come back as silence. */
        class BackwardsReader  : public juce::AudioFormatReader
        {
        public:
            explicit BackwardsReader (juce::AudioFormatReader& r)
                : juce::AudioFormatReader (nullptr, r.getFormatName()), source (r)
            {
                sampleRate = r.sampleRate;
                bitsPerSample = r.bitsPerSample;
                lengthInSamples = r.lengthInSamples;
                numChannels = r.numChannels;
                usesFloatingPointData = r.usesFloatingPointData;
            }

            bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples) override
            {
                juce::HeapBlock<int*> channels ((size_t) numDestChannels);

                for (int ch = 0; ch < numDestChannels; ++ch)
                    channels[ch] = destChannels[ch] != nullptr ? destChannels[ch] + startOffsetInDestBuffer : nullptr;

                // The mirror of [start, start + n) is [length - start - n, length - start).
                const auto mirrorEnd = lengthInSamples - startSampleInFile;
                const auto mirrorStart = mirrorEnd - numSamples;
                const bool ok = source.read (channels.get(), numDestChannels, mirrorStart, numSamples, false);

                for (int ch = 0; ch < numDestChannels; ++ch)
                    if (channels[ch] != nullptr)
                        std::reverse (channels[ch], channels[ch] + numSamples);

                return ok;
            }

        private:
            juce::AudioFormatReader& source;
        };
    }

    std::unique_ptr<juce::AudioFormatReader> createReaderFindingFormat (Engine& engine, const juce::File& file,
                                                                        juce::AudioFormat*& formatUsed)
    {
        auto& formats = engine.getAudioFileFormatManager().getReadFormats();

        for (auto* format : formats)
        {
            if (! format->canHandleFile (file))
                continue;

            auto in = std::make_unique<juce::FileInputStream> (file);

            if (! in->openedOk())
                continue;

            if (auto* reader = format->createReaderFor (in.release(), true))
            {
                formatUsed = format;
                return std::unique_ptr<juce::AudioFormatReader> (reader);
            }
        }

        return {};
    }

    std::unique_ptr<juce::AudioFormatWriter> createWriterFor (juce::AudioFormat& format, const juce::File& file,
                                                              double sampleRate, int numChannels, int bitsPerSample,
                                                              const juce::StringPairArray& metadata,
                                                              int qualityOptionIndex)
    {
        auto out = std::make_unique<juce::FileOutputStream> (file, writeBufferSize);

        // An existing file is opened at its end: write from its start instead.
        if (out->failedToOpen() || ! out->setPosition (0))
            return {};

        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), sampleRate, (unsigned int) juce::jmax (0, numChannels),
                                                                                 bitsPerSample, metadata, qualityOptionIndex));
        if (writer == nullptr)
            return {};

        // Everything before the position is the new writer's; cut off the old bytes beyond it.
        auto* stream = out.release();

        if (stream->truncate().failed())
            return {};

        return writer;
    }

    //==============================================================================
    juce::int64 copySectionToNewFile (Engine& engine, std::unique_ptr<juce::AudioFormatReader> reader,
                                      const juce::File& sourceFile, const juce::File& destFile,
                                      juce::Range<juce::int64> range)
    {
        if (reader == nullptr)
            return -1;

        if (range.getStart() <= 0 && range.getEnd() >= reader->lengthInSamples
             && sourceFile.getFileExtension() == destFile.getFileExtension())
        {
            reader.reset();
            return sourceFile.copyFileTo (destFile) ? range.getLength() : -1;
        }

        auto* format = engine.getAudioFileFormatManager().findFormatForFile (destFile);

        if (format == nullptr)
            return -1;

        auto writer = createWriterFor (*format, destFile, reader->sampleRate, (int) reader->numChannels,
                                       (int) reader->bitsPerSample, reader->metadataValues, 0);

        if (writer == nullptr)
            return -1;

        if (! writer->writeFromAudioReader (*reader, range.getStart(), range.getLength()))
            return -1;

        return range.getLength();
    }

    juce::int64 copySectionToNewFile (Engine& engine, const juce::File& sourceFile, const juce::File& destFile,
                                      juce::Range<double> timeRange)
    {
        if (timeRange.getStart() >= timeRange.getEnd())
            return -1;

        juce::AudioFormat* format = nullptr;
        auto reader = createReaderFindingFormat (engine, sourceFile, format);

        if (reader == nullptr)
            return -1;

        auto nearest = [] (double v) { return (juce::int64) std::round (v); };
        const auto start = nearest (timeRange.getStart() * reader->sampleRate);
        const auto end = juce::jmax (nearest (timeRange.getEnd() * reader->sampleRate), start);

        return copySectionToNewFile (engine, std::move (reader), sourceFile, destFile, { start, end });
    }

    //==============================================================================
    juce::Range<juce::int64> findNonSilentRange (Engine& engine, const juce::File& file, float levelDb)
    {
        juce::AudioFormat* format = nullptr;
        auto reader = createReaderFindingFormat (engine, file, format);

        if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples <= 0)
            return {};

        // Twice the level's gain.
        const auto gain = 2.0 * std::pow (10.0, levelDb * 0.05);
        const auto floatThreshold = (float) gain;
        const auto intThreshold = (juce::int64) 1 + (juce::int64) (gain * 2147483647.0);
        const bool isFloat = reader->usesFloatingPointData;

        const auto numChannels = (int) reader->numChannels;
        juce::HeapBlock<int> data ((size_t) numChannels * silenceBlockSize);
        juce::HeapBlock<int*> channels ((size_t) numChannels + 1);

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch] = data + ch * silenceBlockSize;

        channels[numChannels] = nullptr;

        juce::int64 first = -1, last = -1;

        for (juce::int64 pos = 0; pos < reader->lengthInSamples; pos += silenceBlockSize)
        {
            const auto num = (int) juce::jmin ((juce::int64) silenceBlockSize, reader->lengthInSamples - pos);
            data.clear ((size_t) numChannels * silenceBlockSize);
            reader->read (channels.get(), numChannels, pos, num, false);

            for (int ch = numChannels; --ch >= 0;)
            {
                for (int i = 0; i < num; ++i)
                {
                    const bool loud = isFloat ? std::abs (reinterpret_cast<const float*> (channels[ch])[i]) > floatThreshold
                                              : std::abs ((juce::int64) channels[ch][i]) > intThreshold;

                    if (loud)
                    {
                        if (first < 0)
                            first = pos + i;

                        last = juce::jmax (last, pos + i);
                    }
                }
            }
        }

        if (first < 0)
            return {};

        return { first, juce::jmax (first, last) };
    }

    juce::Range<juce::int64> trimSilence (Engine& engine, const juce::File& file, float levelDb)
    {
        if (! file.existsAsFile())
            return {};

        const auto range = findNonSilentRange (engine, file, levelDb);

        if (range.isEmpty())
            return {};

        juce::AudioFormat* format = nullptr;
        auto reader = createReaderFindingFormat (engine, file, format);

        if (reader == nullptr)
            return {};

        juce::TemporaryFile temp (file);

        if (copySectionToNewFile (engine, std::move (reader), file, temp.getFile(), range) < 0)
            return {};

        const AudioFile audioFile (engine, file);
        auto& manager = engine.getAudioFileManager();
        manager.releaseFile (audioFile);

        const bool replaced = temp.overwriteTargetFileWithTemporary();
        manager.checkFileForChanges (audioFile);

        return replaced ? range : juce::Range<juce::int64>();
    }

    //==============================================================================
    bool reverse (Engine& engine, const juce::File& source, const juce::File& destination,
                  std::atomic<float>& progress, juce::ThreadPoolJob* job, bool canConvertCompressedSource)
    {
        juce::AudioFormat* format = nullptr;
        auto reader = createReaderFindingFormat (engine, source, format);

        if (reader == nullptr)
            return false;

        if (format->isCompressed() && canConvertCompressedSource)
        {
            juce::TemporaryFile decoded (juce::File::createTempFile (".wav"));
            const juce::Range<juce::int64> wholeFile (0, reader->lengthInSamples);

            if (copySectionToNewFile (engine, std::move (reader), source, decoded.getFile(), wholeFile) < 0)
                return false;

            return reverse (engine, decoded.getFile(), destination, progress, job, false);
        }

        auto metadata = reader->metadataValues;

        if (metadata.getValue ("MetaDataSource", "None") == "AIFF")
            metadata.clear();

        const auto numChannels = (int) reader->numChannels;
        AudioFileWriter::Ptr writer (new AudioFileWriter (AudioFile (engine, destination),
                                                          engine.getAudioFileFormatManager().getWavFormat(),
                                                          numChannels, reader->sampleRate,
                                                          juce::jmax (16, (int) reader->bitsPerSample),
                                                          metadata, 0));
        if (! writer->isOpen())
            return false;

        // Samples go from reader to writer in the source's own format: integer sources
        // come out bit for bit, reversed.
        BackwardsReader backwards (*reader);
        const auto length = reader->lengthInSamples;
        juce::int64 written = 0;
        bool ok = true;

        while (written < length)
        {
            const auto size = juce::jmin ((juce::int64) reverseBlockSize, length - written);

            if (! writer->writeFromAudioReader (backwards, written, size))
            {
                ok = false;
                break;
            }

            written += size;
            progress = juce::jlimit (0.0f, 1.0f, (float) ((double) written / (double) length));

            if (job != nullptr && job->shouldExit())
            {
                ok = false;
                break;
            }
        }

        writer->closeForWriting();
        return ok;
    }

    //==============================================================================
    template <typename FormatType>
    bool readFromFormat (Engine& engine, juce::InputStream& encodedData, const juce::File& destination)
    {
        // FLAC from outside is read with its header checked.
        using ReadingFormat = std::conditional_t<std::is_same_v<FormatType, juce::FlacAudioFormat>, CheckedFlacAudioFormat, FormatType>;

        // The reader deletes the stream it reads; this one leaves the caller's stream alone.
        ReadingFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new ForwardingInputStream (encodedData), true));

        if (reader == nullptr || reader->sampleRate <= 0.0)
            return false;

        auto& formats = engine.getAudioFileFormatManager();
        const auto extension = destination.getFileExtension();
        juce::AudioFormat* destFormat = nullptr;

        if (extension.isNotEmpty())
            for (auto* f : formats.getWritableFormats())
                if (f->getFileExtensions().contains (extension, true))
                {
                    destFormat = f;
                    break;
                }

        if (destFormat == nullptr)
            destFormat = formats.getWavFormat();

        const AudioFile destFile (engine, destination);
        bool writerOpened = false, ok = false;

        {
            AudioFileWriter::Ptr writer (new AudioFileWriter (destFile, destFormat, (int) reader->numChannels,
                                                              reader->sampleRate, (int) reader->bitsPerSample,
                                                              reader->metadataValues, 0));
            writerOpened = writer->isOpen();
            ok = writerOpened && writer->writeFromAudioReader (*reader, 0, -1);
            writer->closeForWriting();
        }

        // A half-decoded file would pass for the real thing later on.
        if (writerOpened && ! ok)
        {
            auto& manager = engine.getAudioFileManager();
            manager.releaseFile (destFile);
            destination.deleteFile();
            manager.checkFileForChanges (destFile);
        }

        return ok;
    }

    template bool readFromFormat<juce::FlacAudioFormat> (Engine&, juce::InputStream&, const juce::File&);
    template bool readFromFormat<juce::OggVorbisAudioFormat> (Engine&, juce::InputStream&, const juce::File&);

    bool writeFlacToStream (juce::AudioFormatReader* reader, juce::OutputStream& output, const juce::StringPairArray& metadata)
    {
        if (reader == nullptr)
            return false;

        juce::TemporaryFile temp;
        bool ok = false;

        {
            auto out = std::make_unique<juce::FileOutputStream> (temp.getFile(), writeBufferSize);

            if (out->failedToOpen())
                return false;

            juce::FlacAudioFormat flac;
            std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (out.get(), reader->sampleRate, reader->numChannels,
                                                                                   (int) reader->bitsPerSample, metadata, 0));
            if (writer == nullptr)
                return false;

            out.release();
            ok = writer->writeFromAudioReader (*reader, 0, -1);
        }

        if (! ok)
            return false;

        // Only a complete copy counts: an empty or short append is a failure.
        juce::FileInputStream in (temp.getFile());
        const auto size = in.getTotalLength();

        if (! in.openedOk() || size <= 0)
            return false;

        const auto start = output.getPosition();
        output.writeFromInputStream (in, -1);
        return output.getPosition() - start == size;
    }

    juce::File getArchiveEntryDestination (const juce::File& folder, const juce::String& entryFileName)
    {
        const auto name = entryFileName.fromLastOccurrenceOf ("/", false, false);

        if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
            return {};

        return folder.getChildFile (name);
    }

    //==============================================================================
    void addBWAVStartToMetadata (juce::StringPairArray& metadata, juce::int64 timeReferenceSamples)
    {
        metadata.addArray (juce::WavAudioFormat::createBWAVMetadata ({}, "quellmark", {}, juce::Time::getCurrentTime(),
                                                                     timeReferenceSamples, {}));
    }

    void setBWAVStartTime (const juce::File& file, juce::int64 timeReferenceSamples)
    {
        {
            CheckedWavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));

            if (reader == nullptr)
                return;
        }

        juce::MemoryBlock head;

        {
            juce::FileInputStream in (file);

            if (! in.openedOk())
                return;

            in.readIntoMemoryBlock (head, bextSearchLength + 3);
        }

        auto* bytes = static_cast<const juce::uint8*> (head.getData());
        juce::int64 chunkData = -1;

        for (int offset = 0; offset < bextSearchLength && offset + 4 <= (int) head.getSize(); ++offset)
            if ((bytes[offset] & 0x7f) == 'b' && (bytes[offset + 1] & 0x7f) == 'e'
                 && (bytes[offset + 2] & 0x7f) == 'x' && (bytes[offset + 3] & 0x7f) == 't')
                chunkData = offset + 8;

        const auto fieldPosition = chunkData + bextTimeReferenceOffset;

        // A damaged file must not grow: only patch a field that lies inside it.
        if (chunkData < 0 || fieldPosition + 8 > file.getSize())
            return;

        juce::FileOutputStream out (file, 16384);

        if (out.failedToOpen() || ! out.setPosition (fieldPosition))
            return;

        out.writeInt ((int) (juce::uint32) (timeReferenceSamples & 0xffffffff));
        out.writeInt ((int) (juce::uint32) ((juce::uint64) timeReferenceSamples >> 32));
    }
}
