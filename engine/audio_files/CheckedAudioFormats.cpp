#include "engine/audio_files/CheckedAudioFormats.h"

#include "engine/audio_files/ForwardingInputStream.h"

#include <cstring>
#include <vector>

namespace quellmark::engine
{
    namespace
    {
        //==============================================================================
        /** Bytes to be read in place of a file's own, such as a length cut down to what the
            file holds. The position is that of the stream the header was checked in. */
        struct BytePatch
        {
            juce::int64 position = 0;
            juce::uint8 bytes[8] = {};
            int size = 0;
        };

        using BytePatches = std::vector<BytePatch>;

        BytePatch patchLittleEndian (juce::int64 position, juce::uint64 value, int size)
        {
            BytePatch p { position, {}, size };

            for (int i = 0; i < size; ++i)
                p.bytes[i] = (juce::uint8) (value >> (8 * i));

            return p;
        }

        BytePatch patchBigEndian (juce::int64 position, juce::uint64 value, int size)
        {
            BytePatch p { position, {}, size };

            for (int i = 0; i < size; ++i)
                p.bytes[size - 1 - i] = (juce::uint8) (value >> (8 * i));

            return p;
        }

        void applyPatches (const BytePatches& patches, juce::int64 position, void* data, int numBytes) noexcept
        {
            auto* dest = static_cast<juce::uint8*> (data);

            for (auto& p : patches)
            {
                for (int i = 0; i < p.size; ++i)
                {
                    const auto at = p.position + i - position;

                    if (at >= 0 && at < numBytes)
                        dest[at] = p.bytes[i];
                }
            }
        }

        /** Reads another stream, which it owns, with patches applied. */
        class PatchedInputStream  : public juce::InputStream
        {
        public:
            PatchedInputStream (juce::InputStream* s, BytePatches p)  : source (s), patches (std::move (p)) {}

            juce::InputStream* releaseSource() noexcept      { return source.release(); }

            juce::int64 getTotalLength() override            { return source->getTotalLength(); }
            bool isExhausted() override                      { return source->isExhausted(); }
            juce::int64 getPosition() override               { return source->getPosition(); }
            bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }
            void skipNextBytes (juce::int64 numBytes) override  { source->skipNextBytes (numBytes); }

            int read (void* dest, int numBytes) override
            {
                const auto position = source->getPosition();
                const auto numRead = source->read (dest, numBytes);
                applyPatches (patches, position, dest, numRead);
                return numRead;
            }

        private:
            std::unique_ptr<juce::InputStream> source;
            const BytePatches patches;
        };

        /** The same for a file, for the formats' memory-mapped readers, which need one. */
        class PatchedFileInputStream  : public juce::FileInputStream
        {
        public:
            PatchedFileInputStream (const juce::File& f, BytePatches p)  : juce::FileInputStream (f), patches (std::move (p)) {}

            int read (void* dest, int numBytes) override
            {
                const auto position = getPosition();
                const auto numRead = juce::FileInputStream::read (dest, numBytes);
                applyPatches (patches, position, dest, numRead);
                return numRead;
            }

        private:
            const BytePatches patches;
        };

        //==============================================================================
        struct HeaderCheck
        {
            juce::Result result = juce::Result::ok();
            BytePatches patches;
        };

        HeaderCheck refuse (const juce::String& reason)
        {
            return { juce::Result::fail (reason), {} };
        }

        bool readBytes (juce::InputStream& in, juce::int64 position, void* dest, int numBytes)
        {
            return in.setPosition (position) && in.read (dest, numBytes) == numBytes;
        }

        juce::String describeChannelCount (int numChannels)
        {
            return CheckedAudioFormat::describeChannelCount (numChannels, CheckedAudioFormat::maxChannels);
        }

        juce::String describeDamage (const char* formatName)
        {
            return CheckedAudioFormat::describeDamage (formatName);
        }

        //==============================================================================
        /** Walks the chunks of a RIFF or IFF file: every chunk that claims more bytes than
            the file has left is cut to what it holds. */
        template <typename ChunkVisitor>
        bool walkChunks (juce::InputStream& in, juce::int64 position, juce::int64 end, juce::int64 fileEnd,
                         bool bigEndian, HeaderCheck& check, ChunkVisitor&& visit)
        {
            while (position + 8 <= end)
            {
                char header[8];

                if (! readBytes (in, position, header, 8))
                    break;

                auto length = bigEndian ? juce::ByteOrder::bigEndianInt (header + 4)
                                        : juce::ByteOrder::littleEndianInt (header + 4);
                const auto dataStart = position + 8;

                if (fileEnd >= 0 && dataStart + (juce::int64) length > fileEnd)
                {
                    length = (juce::uint32) (fileEnd - dataStart);
                    check.patches.push_back (bigEndian ? patchBigEndian (position + 4, length, 4)
                                                       : patchLittleEndian (position + 4, length, 4));
                }

                juce::int64 chunkLength = length;

                if (! visit (juce::String (header, 4), dataStart, chunkLength))
                    return false;

                position = dataStart + chunkLength + (chunkLength & 1);
            }

            return true;
        }

        HeaderCheck checkWavHeader (juce::InputStream& in)
        {
            HeaderCheck check;
            const auto start = in.getPosition();
            const auto fileEnd = in.getTotalLength();
            char riff[12];

            if (! readBytes (in, start, riff, 12))
                return refuse (describeDamage ("WAV"));

            const bool rf64 = std::memcmp (riff, "RF64", 4) == 0;

            if ((! rf64 && std::memcmp (riff, "RIFF", 4) != 0) || std::memcmp (riff + 8, "WAVE", 4) != 0)
                return refuse (describeDamage ("WAV"));

            auto end = start + 8 + (juce::int64) juce::ByteOrder::littleEndianInt (riff + 4);
            auto position = start + 12;
            juce::int64 ds64DataSizePosition = -1, rf64DataSize = 0;

            if (rf64)
            {
                // The sizes of an RF64 file are 64-bit fields of its "ds64" chunk.
                char ds64[24];

                if (! readBytes (in, position, ds64, 24) || std::memcmp (ds64, "ds64", 4) != 0
                     || juce::ByteOrder::littleEndianInt (ds64 + 4) < 28)
                    return refuse (describeDamage ("WAV"));

                const auto riffSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (ds64 + 8);
                rf64DataSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (ds64 + 16);
                ds64DataSizePosition = position + 16;
                end = start + 8 + riffSize;

                if (fileEnd >= 0 && (riffSize < 0 || end > fileEnd))
                {
                    end = fileEnd;
                    check.patches.push_back (patchLittleEndian (position + 8, (juce::uint64) (fileEnd - start - 8), 8));
                }
            }
            else if (fileEnd >= 0 && end > fileEnd)
            {
                end = fileEnd;
                check.patches.push_back (patchLittleEndian (start + 4, (juce::uint64) (fileEnd - start - 8), 4));
            }

            if (fileEnd >= 0)
                end = juce::jmin (end, fileEnd);

            juce::String refusal;

            walkChunks (in, position, end, fileEnd, false, check,
                        [&] (const juce::String& type, juce::int64 dataStart, juce::int64& length)
            {
                if (type == "fmt ")
                {
                    juce::uint8 format[4];

                    if (length < 16 || ! readBytes (in, dataStart, format, 4))
                    {
                        refusal = describeDamage ("WAV");
                        return false;
                    }

                    const auto numChannels = (int) juce::ByteOrder::littleEndianShort (format + 2);

                    if (numChannels < 1 || numChannels > CheckedAudioFormat::maxChannels)
                    {
                        refusal = describeChannelCount (numChannels);
                        return false;
                    }
                }
                else if (type == "data" && rf64 && ds64DataSizePosition >= 0)
                {
                    if (fileEnd >= 0 && (rf64DataSize < 0 || dataStart + rf64DataSize > fileEnd))
                    {
                        rf64DataSize = fileEnd - dataStart;
                        check.patches.push_back (patchLittleEndian (ds64DataSizePosition, (juce::uint64) rf64DataSize, 8));
                    }

                    length = rf64DataSize;
                }
                else if (type == "LIST" && length >= 4)
                {
                    // JUCE reads the labels of an adtl list until it reaches the list's end,
                    // padding byte included, without asking whether the stream has ended: a
                    // list cut to an odd length at the end of the file kept it reading for
                    // ever (found by fuzzing). Such a list loses its last byte instead; and
                    // label lengths are cut to the list, as 0xffffffff wraps round to zero.
                    if ((length & 1) != 0 && fileEnd >= 0 && dataStart + length + 1 > fileEnd)
                    {
                        length -= 1;
                        check.patches.push_back (patchLittleEndian (dataStart - 4, (juce::uint64) length, 4));
                    }

                    char listType[4];

                    if (readBytes (in, dataStart, listType, 4) && std::memcmp (listType, "adtl", 4) == 0)
                        walkChunks (in, dataStart + 4, dataStart + length, dataStart + length, false, check,
                                    [] (const juce::String&, juce::int64, juce::int64&) { return true; });
                }

                return true;
            });

            if (refusal.isNotEmpty())
                return refuse (refusal);

            return check;
        }

        HeaderCheck checkAiffHeader (juce::InputStream& in)
        {
            HeaderCheck check;
            const auto start = in.getPosition();
            const auto fileEnd = in.getTotalLength();
            char form[12];

            if (! readBytes (in, start, form, 12)
                 || std::memcmp (form, "FORM", 4) != 0
                 || (std::memcmp (form + 8, "AIFF", 4) != 0 && std::memcmp (form + 8, "AIFC", 4) != 0))
                return refuse (describeDamage ("AIFF"));

            auto end = start + 8 + (juce::int64) juce::ByteOrder::bigEndianInt (form + 4);

            if (fileEnd >= 0 && end > fileEnd)
            {
                end = fileEnd;
                check.patches.push_back (patchBigEndian (start + 4, (juce::uint64) (fileEnd - start - 8), 4));
            }

            juce::String refusal;

            // A list longer than is worth reading is cut, as its count, which is all that
            // bounds the parser's loop.
            auto capList = [&] (juce::int64 countPosition)
            {
                juce::uint8 count[2];

                if (readBytes (in, countPosition, count, 2)
                     && juce::ByteOrder::bigEndianShort (count) > CheckedAudioFormat::maxListedItems)
                    check.patches.push_back (patchBigEndian (countPosition, CheckedAudioFormat::maxListedItems, 2));
            };

            walkChunks (in, start + 12, end, fileEnd, true, check,
                        [&] (const juce::String& type, juce::int64 dataStart, juce::int64& length)
            {
                if (type == "COMM")
                {
                    juce::uint8 comm[22] = {};
                    const auto commSize = length > 18 ? 22 : 18;

                    if (length < 18 || ! readBytes (in, dataStart, comm, commSize))
                    {
                        refusal = describeDamage ("AIFF");
                        return false;
                    }

                    // JUCE gives up on a sample rate or compression it can't read only after
                    // taking the frame count, leaving the byte order unset; its memory-mapped
                    // reader then reads that unset flag (found by fuzzing).
                    const bool rateReadable = comm[8] == 0x40 && comm[9] <= 0x1c;
                    bool compressionReadable = commSize == 18;

                    for (auto* name : { "NONE", "twos", "sowt", "fl32", "FL32" })
                        compressionReadable = compressionReadable || std::memcmp (comm + 18, name, 4) == 0;

                    if (! (rateReadable && compressionReadable))
                    {
                        refusal = describeDamage ("AIFF");
                        return false;
                    }

                    const auto numChannels = (int) (juce::int16) juce::ByteOrder::bigEndianShort (comm);
                    const auto bitsPerSample = (int) (juce::int16) juce::ByteOrder::bigEndianShort (comm + 6);

                    if (numChannels < 1 || numChannels > CheckedAudioFormat::maxChannels)
                    {
                        refusal = describeChannelCount (numChannels);
                        return false;
                    }

                    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
                    {
                        refusal = TRANS ("The file has XBITSX-bit samples; only 8, 16, 24 and 32-bit AIFF files can be opened")
                                      .replace ("XBITSX", juce::String (bitsPerSample));
                        return false;
                    }
                }
                else if (type == "MARK" || type == "COMT")
                {
                    // JUCE reads the count even when the chunk is too short to hold one.
                    capList (dataStart);
                }

                return true;
            });

            if (refusal.isNotEmpty())
                return refuse (refusal);

            return check;
        }

        //==============================================================================
        /** Skips an ID3v2 tag the way JUCE's MP3 decoder does, returning where the audio starts. */
        juce::int64 skipId3Tag (juce::InputStream& in, juce::int64 start)
        {
            juce::uint8 tag[10];

            if (readBytes (in, start, tag, 10) && tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3'
                 && tag[4] != 0xff && ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) == 0)
                return start + 10 + (((juce::int64) tag[6] << 21) | (tag[7] << 14) | (tag[8] << 7) | tag[9]);

            return start;
        }

        //==============================================================================
        HeaderCheck checkFlacHeader (juce::InputStream& in)
        {
            const auto fileEnd = in.getTotalLength();
            auto position = in.getPosition();

            // libFLAC skips a leading ID3v2 tag, with its footer when it has one.
            juce::uint8 tag[10];

            if (readBytes (in, position, tag, 10) && tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3')
                position += 10 + ((tag[5] & 0x10) != 0 ? 10 : 0)
                              + (((juce::int64) (tag[6] & 0x7f) << 21) | ((tag[7] & 0x7f) << 14) | ((tag[8] & 0x7f) << 7) | (tag[9] & 0x7f));

            juce::uint8 head[4 + 4 + 34];

            if (! readBytes (in, position, head, (int) sizeof (head)) || std::memcmp (head, "fLaC", 4) != 0)
                return refuse (describeDamage ("FLAC"));

            const auto* block = head + 4;
            const auto* info = head + 8;
            const auto blockLength = ((int) block[1] << 16) | ((int) block[2] << 8) | block[3];

            if ((block[0] & 0x7f) != 0 || blockLength != 34)
                return refuse (describeDamage ("FLAC"));

            const auto minBlockSize = (int) juce::ByteOrder::bigEndianShort (info);
            const auto maxBlockSize = (int) juce::ByteOrder::bigEndianShort (info + 2);
            const auto sampleRate = ((int) info[10] << 12) | ((int) info[11] << 4) | (info[12] >> 4);
            const auto numChannels = ((info[12] >> 1) & 7) + 1;
            const auto bitsPerSample = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;

            if (minBlockSize < 16 || maxBlockSize < minBlockSize || sampleRate == 0 || bitsPerSample < 4)
                return refuse (describeDamage ("FLAC"));

            // The first frame must have the channels and sample size the stream information
            // promises: the decoder's buffers are made from it.
            bool last = (block[0] & 0x80) != 0;
            position += 4 + 4 + 34;

            while (! last)
            {
                juce::uint8 next[4];

                if (! readBytes (in, position, next, 4))
                    return refuse (describeDamage ("FLAC"));

                // A second stream information block would give the decoder another channel
                // count after its readers have sized their buffers by the first.
                if ((next[0] & 0x7f) == 0 || (next[0] & 0x7f) == 127)
                    return refuse (describeDamage ("FLAC"));

                last = (next[0] & 0x80) != 0;
                position += 4 + (((juce::int64) next[1] << 16) | ((juce::int64) next[2] << 8) | next[3]);

                if (fileEnd >= 0 && position > fileEnd)
                    return refuse (describeDamage ("FLAC"));
            }

            juce::uint8 frame[4];

            if (! readBytes (in, position, frame, 4))
                return {};  // no audio at all: an empty file

            if (frame[0] != 0xff || (frame[1] & 0xfe) != 0xf8)
                return refuse (describeDamage ("FLAC"));

            const auto assignment = frame[3] >> 4;
            const auto frameChannels = assignment < 8 ? assignment + 1 : (assignment <= 10 ? 2 : 0);
            const int sampleSizes[] = { bitsPerSample, 8, 12, 0, 16, 20, 24, 32 };
            const auto frameBits = sampleSizes[(frame[3] >> 1) & 7];

            if (frameChannels != numChannels || frameBits != bitsPerSample)
                return refuse (describeDamage ("FLAC"));

            return {};
        }

        //==============================================================================
        /** What counting an MPEG audio stream's frames found. */
        struct Mp3Scan
        {
            juce::Result result = juce::Result::ok();
            int samplesPerFrame = 1152;
            juce::int64 lengthInSamples = 0;
            bool freeFormat = false;
        };

        struct MpegFrameHeader
        {
            int layer = 0, samplesPerFrame = 0, numBytes = 0;   // numBytes 0: free format
        };

        // The checks of JUCE's decoder, so that the same frames count.
        bool isValidMpegHeader (juce::uint32 header, int layer) noexcept
        {
            const auto newLayer = (int) (4 - ((header >> 17) & 3));

            return (header & 0xffe00000) == 0xffe00000
                && newLayer != 4
                && (layer <= 0 || newLayer == layer)
                && ((header >> 12) & 15) != 15
                && ((header >> 10) & 3) != 3
                && (header & 3) != 2;
        }

        MpegFrameHeader parseMpegHeader (juce::uint32 header) noexcept
        {
            static constexpr int bitRates[2][3][16] =
            {
                { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
                  { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
                  { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
                { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
                  { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
                  { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } }
            };

            static constexpr int sampleRates[] = { 44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000 };

            const bool mpeg25 = (header & (1u << 20)) == 0;
            const int lsf = mpeg25 ? 1 : ((header & (1u << 19)) != 0 ? 0 : 1);
            const int rateIndex = (int) ((header >> 10) & 3) + (mpeg25 ? 6 : lsf * 3);
            const int bitRateIndex = (int) ((header >> 12) & 15);
            const int padding = (int) ((header >> 9) & 1);

            MpegFrameHeader h;
            h.layer = (int) (4 - ((header >> 17) & 3));
            const auto bitRate = bitRates[lsf][h.layer - 1][bitRateIndex] * 1000;
            const auto rate = sampleRates[rateIndex];

            switch (h.layer)
            {
                case 1:  h.samplesPerFrame = 384;                h.numBytes = (12 * bitRate / rate + padding) * 4; break;
                case 2:  h.samplesPerFrame = 1152;               h.numBytes = 144 * bitRate / rate + padding; break;
                default: h.samplesPerFrame = lsf ? 576 : 1152;   h.numBytes = (lsf ? 72 : 144) * bitRate / rate + padding; break;
            }

            if (bitRate == 0)
                h.numBytes = 0;

            return h;
        }

        // JUCE's decoder looks this far for the next frame.
        constexpr int maxBytesToNextFrame = 32768;

        /** Finds the next frame header from a position, as JUCE's decoder does. */
        juce::int64 findMpegHeader (juce::BufferedInputStream& in, juce::int64 from, int layer, juce::uint32& header)
        {
            if (! in.setPosition (from))
                return -1;

            header = 0;

            for (int i = 0; i < maxBytesToNextFrame + 4 && ! in.isExhausted(); ++i)
            {
                header = (header << 8) | (juce::uint8) in.readByte();

                if (i >= 3 && isValidMpegHeader (header, layer))
                    return from + i - 3;
            }

            return -1;
        }

        bool isVbrInfoFrame (juce::BufferedInputStream& in, juce::int64 position, juce::uint32 header)
        {
            // Where JUCE's decoder looks for a "Xing" or "Info" tag, which it skips.
            const bool mpeg1 = (header & (1u << 19)) != 0;
            const bool mono = ((header >> 6) & 3) == 3;
            const auto offset = mpeg1 ? (mono ? 17 + 4 : 32 + 4) : (mono ? 9 + 4 : 17 + 4);
            char tag[4];

            return ((header >> 17) & 3) == 1
                && readBytes (in, position + offset, tag, 4)
                && (std::memcmp (tag, "Xing", 4) == 0 || std::memcmp (tag, "Info", 4) == 0);
        }

        Mp3Scan scanMp3 (juce::InputStream& source)
        {
            Mp3Scan scan;
            juce::BufferedInputStream in (source, 65536);
            juce::uint32 header = 0;
            auto position = findMpegHeader (in, skipId3Tag (in, source.getPosition()), 0, header);

            if (position < 0)
            {
                scan.result = juce::Result::fail (describeDamage ("MP3"));
                return scan;
            }

            const auto first = parseMpegHeader (header);
            scan.samplesPerFrame = first.samplesPerFrame;

            if (first.numBytes == 0)
            {
                scan.freeFormat = true;
                return scan;
            }

            // JUCE's decoder skips a first frame that holds a "Xing" or "Info" tag.
            auto frame = first;

            for (bool counts = ! isVbrInfoFrame (in, position, header);; counts = true)
            {
                if (counts)
                    scan.lengthInSamples += frame.samplesPerFrame;

                position = findMpegHeader (in, position + frame.numBytes, first.layer, header);

                if (position < 0)
                    break;

                frame = parseMpegHeader (header);

                if (frame.numBytes == 0)
                    break;
            }

            if (scan.lengthInSamples == 0)
                scan.result = juce::Result::fail (describeDamage ("MP3"));

            return scan;
        }

        //==============================================================================
        /** A JUCE MP3 decoder on a stream it doesn't own, from the stream's given position. */
        std::unique_ptr<juce::AudioFormatReader> createMp3Decoder (juce::InputStream& source, juce::int64 start)
        {
            if (! source.setPosition (start))
                return {};

            juce::MP3AudioFormat format;
            std::unique_ptr<juce::AudioFormatReader> decoder (format.createReaderFor (new ForwardingInputStream (source), true));

            if (decoder == nullptr || decoder->numChannels < 1 || decoder->numChannels > 2 || decoder->sampleRate <= 0)
                return {};

            return decoder;
        }

        /**
            Wraps JUCE's MP3 decoder, whose length counts every frame as 1152 samples,
            which writes to its first destination channel even when that is null, and
            whose seeks land in the wrong place once it has seen the frames it seeks to
            in frames of another size. A new decoder is made for every read that doesn't
            go on from the last one: a decoder's first seek lands where it should.
        */
        class CheckedMp3Reader  : public juce::AudioFormatReader
        {
        public:
            CheckedMp3Reader (juce::InputStream* sourceToOwn, juce::int64 startOfStream,
                              std::unique_ptr<juce::AudioFormatReader> firstDecoder, const Mp3Scan& scan)
                : juce::AudioFormatReader (nullptr, firstDecoder->getFormatName()),
                  source (sourceToOwn),
                  start (startOfStream),
                  decoder (std::move (firstDecoder))
            {
                sampleRate = decoder->sampleRate;
                bitsPerSample = decoder->bitsPerSample;
                usesFloatingPointData = decoder->usesFloatingPointData;
                numChannels = decoder->numChannels;
                metadataValues = decoder->metadataValues;
                lengthInSamples = scan.freeFormat ? decoder->lengthInSamples * scan.samplesPerFrame / 1152
                                                  : scan.lengthInSamples;

                for (auto& channel : scratch)
                    channel.calloc ((size_t) scratchSize);
            }

            ~CheckedMp3Reader() override
            {
                decoder.reset();  // before the stream it reads
            }

            bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples) override
            {
                clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer,
                                                   startSampleInFile, numSamples, lengthInSamples);

                if (startSampleInFile < 0)
                {
                    const auto numSilent = (int) juce::jmin ((juce::int64) numSamples, -startSampleInFile);

                    for (int ch = 0; ch < numDestChannels; ++ch)
                        if (destSamples[ch] != nullptr)
                            juce::zeromem (destSamples[ch] + startOffsetInDestBuffer, sizeof (int) * (size_t) numSilent);

                    startOffsetInDestBuffer += numSilent;
                    startSampleInFile += numSilent;
                    numSamples -= numSilent;
                }

                bool ok = true;

                while (numSamples > 0)
                {
                    const auto num = juce::jmin (numSamples, scratchSize);

                    if (! decode (startSampleInFile, num))
                        ok = false;

                    // JUCE's decoder gives a mono file's samples to both channels.
                    for (int ch = 0; ch < numDestChannels; ++ch)
                    {
                        if (auto* dest = destSamples[ch])
                        {
                            if (ch < 2)
                                std::memcpy (dest + startOffsetInDestBuffer, scratch[ch].get(), sizeof (int) * (size_t) num);
                            else
                                juce::zeromem (dest + startOffsetInDestBuffer, sizeof (int) * (size_t) num);
                        }
                    }

                    startOffsetInDestBuffer += num;
                    startSampleInFile += num;
                    numSamples -= num;
                }

                return ok;
            }

        private:
            static constexpr int scratchSize = 4096;

            std::unique_ptr<juce::InputStream> source;
            const juce::int64 start;
            std::unique_ptr<juce::AudioFormatReader> decoder;
            juce::HeapBlock<float> scratch[2];
            juce::int64 nextSample = 0;

            bool decode (juce::int64 position, int num)
            {
                if (position != nextSample || decoder == nullptr)
                {
                    decoder.reset();
                    decoder = createMp3Decoder (*source, start);
                }

                int* channels[2] = { reinterpret_cast<int*> (scratch[0].get()), reinterpret_cast<int*> (scratch[1].get()) };

                if (decoder != nullptr && decoder->readSamples (channels, 2, 0, position, num))
                {
                    nextSample = position + num;
                    return true;
                }

                nextSample = -1;

                for (auto& channel : scratch)
                    juce::zeromem (channel.get(), sizeof (float) * (size_t) num);

                return false;
            }

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedMp3Reader)
        };

        //==============================================================================
        /** Creates a reader with a format's own parser on a stream seen through patches;
            keeps the contract of createReaderFor for the caller's stream. */
        template <typename CreateReader>
        juce::AudioFormatReader* createPatchedReader (juce::InputStream* in, bool deleteStreamIfOpeningFails,
                                                      const HeaderCheck& check, CreateReader&& create)
        {
            if (check.result.failed())
            {
                if (deleteStreamIfOpeningFails)
                    std::unique_ptr<juce::InputStream> { in };

                return nullptr;
            }

            if (check.patches.empty())
                return create (in, deleteStreamIfOpeningFails);

            auto patched = std::make_unique<PatchedInputStream> (in, check.patches);

            if (auto* reader = create (patched.get(), false))
            {
                patched.release();
                return reader;
            }

            auto* source = patched->releaseSource();

            if (deleteStreamIfOpeningFails)
                std::unique_ptr<juce::InputStream> { source };

            return nullptr;
        }

        template <typename CreateReader>
        juce::MemoryMappedAudioFormatReader* createPatchedMappedReader (juce::FileInputStream* fin,
                                                                        HeaderCheck (*checkHeader) (juce::InputStream&),
                                                                        CreateReader&& create)
        {
            std::unique_ptr<juce::FileInputStream> in (fin);

            if (in == nullptr || ! in->openedOk())
                return nullptr;

            const auto file = in->getFile();
            const auto start = in->getPosition();
            auto check = checkHeader (*in);

            if (check.result.failed())
                return nullptr;

            if (check.patches.empty())
            {
                in->setPosition (start);
                return create (in.release());
            }

            in.reset();
            auto patched = std::make_unique<PatchedFileInputStream> (file, std::move (check.patches));
            return patched->openedOk() ? create (patched.release()) : nullptr;
        }

        using HeaderChecker = HeaderCheck (*) (juce::InputStream&);

        /** The reader of a JUCE format, for a stream whose header passed the check. */
        template <typename Format>
        juce::AudioFormatReader* createCheckedReader (Format& format, juce::InputStream* in, bool deleteStreamIfOpeningFails,
                                                      HeaderChecker checkHeader)
        {
            if (in == nullptr)
                return nullptr;

            const auto start = in->getPosition();
            const auto check = checkHeader (*in);
            in->setPosition (start);

            return createPatchedReader (in, deleteStreamIfOpeningFails, check, [&format] (juce::InputStream* s, bool deleteOnFailure)
            {
                return format.Format::createReaderFor (s, deleteOnFailure);
            });
        }

        template <typename Format>
        juce::MemoryMappedAudioFormatReader* createCheckedMappedReader (Format& format, juce::FileInputStream* fin,
                                                                        HeaderChecker checkHeader)
        {
            return createPatchedMappedReader (fin, checkHeader, [&format] (juce::FileInputStream* s)
            {
                return format.Format::createMemoryMappedReader (s);
            });
        }
    }

    //==============================================================================
    juce::String CheckedAudioFormat::describeDamage (const juce::String& formatName)
    {
        return TRANS ("The file is not a valid XFMTX file, or it is damaged").replace ("XFMTX", formatName);
    }

    juce::String CheckedAudioFormat::describeChannelCount (int numChannels, int mostChannels)
    {
        return TRANS ("The file says it has XCHX channels; only files with 1 to XMAXX channels can be opened")
                   .replace ("XCHX", juce::String (numChannels))
                   .replace ("XMAXX", juce::String (mostChannels));
    }

    //==============================================================================
    juce::Result CheckedWavAudioFormat::checkStream (juce::InputStream& in)
    {
        return checkWavHeader (in).result;
    }

    juce::AudioFormatReader* CheckedWavAudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
    {
        return createCheckedReader<juce::WavAudioFormat> (*this, in, deleteStreamIfOpeningFails, checkWavHeader);
    }

    juce::MemoryMappedAudioFormatReader* CheckedWavAudioFormat::createMemoryMappedReader (juce::FileInputStream* fin)
    {
        return createCheckedMappedReader<juce::WavAudioFormat> (*this, fin, checkWavHeader);
    }

    //==============================================================================
    juce::StringArray CheckedAiffAudioFormat::getFileExtensions() const
    {
        auto extensions = juce::AiffAudioFormat::getFileExtensions();
        extensions.addIfNotAlreadyThere (".aifc");
        return extensions;
    }

    bool CheckedAiffAudioFormat::canHandleFile (const juce::File& f)
    {
        return juce::AudioFormat::canHandleFile (f);
    }

    juce::Result CheckedAiffAudioFormat::checkStream (juce::InputStream& in)
    {
        return checkAiffHeader (in).result;
    }

    juce::AudioFormatReader* CheckedAiffAudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
    {
        return createCheckedReader<juce::AiffAudioFormat> (*this, in, deleteStreamIfOpeningFails, checkAiffHeader);
    }

    juce::MemoryMappedAudioFormatReader* CheckedAiffAudioFormat::createMemoryMappedReader (juce::FileInputStream* fin)
    {
        return createCheckedMappedReader<juce::AiffAudioFormat> (*this, fin, checkAiffHeader);
    }

    //==============================================================================
    juce::Result CheckedFlacAudioFormat::checkStream (juce::InputStream& in)
    {
        return checkFlacHeader (in).result;
    }

    juce::AudioFormatReader* CheckedFlacAudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
    {
        return createCheckedReader<juce::FlacAudioFormat> (*this, in, deleteStreamIfOpeningFails, checkFlacHeader);
    }

    //==============================================================================
    juce::Result CheckedMp3AudioFormat::checkStream (juce::InputStream& in)
    {
        return scanMp3 (in).result;
    }

    juce::AudioFormatReader* CheckedMp3AudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
    {
        if (in == nullptr)
            return nullptr;

        const auto start = in->getPosition();
        const auto scan = scanMp3 (*in);
        in->setPosition (start);

        if (scan.result.failed())
        {
            if (deleteStreamIfOpeningFails)
                std::unique_ptr<juce::InputStream> { in };

            return nullptr;
        }

        auto decoder = createMp3Decoder (*in, start);

        if (decoder == nullptr)
        {
            if (deleteStreamIfOpeningFails)
                std::unique_ptr<juce::InputStream> { in };

            return nullptr;
        }

        return new CheckedMp3Reader (in, start, std::move (decoder), scan);
    }
}
