#include "engine/audio_files/FloatAudioFormat.h"

#include "engine/audio_files/ForwardingInputStream.h"

namespace quellmark::engine
{
    namespace
    {
        const char* const floatFormatName = "Quellmark audio file";
        const char* const fileExtension = ".qmkaudio";

        constexpr int fixedHeaderBytes = 20;
        constexpr int readChunkBytes = 5760;

        juce::uint32 getMagic() noexcept
        {
            return juce::ByteOrder::littleEndianInt ("QMKF");
        }

        float readFloat (const void* source, bool bigEndian) noexcept
        {
            juce::uint32 bits;
            std::memcpy (&bits, source, sizeof (bits));
            bits = bigEndian ? juce::ByteOrder::swapIfLittleEndian (bits)
                             : juce::ByteOrder::swapIfBigEndian (bits);
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }

        /** Copies interleaved frames into the non-null float destinations; destinations of
            channels the file does not have get zeros. */
        void deinterleave (const char* frames, int fileChannels, bool bigEndian, int* const* destChannels,
                           int numDestChannels, int destOffset, int numFrames) noexcept
        {
            const auto bytesPerFrame = 4 * fileChannels;

            for (int ch = 0; ch < numDestChannels; ++ch)
            {
                if (auto* dest = reinterpret_cast<float*> (destChannels[ch]))
                {
                    dest += destOffset;

                    if (ch < fileChannels)
                        for (int i = 0; i < numFrames; ++i)
                            dest[i] = readFloat (frames + i * bytesPerFrame + ch * 4, bigEndian);
                    else
                        juce::FloatVectorOperations::clear (dest, numFrames);
                }
            }
        }

        bool isSampleRateReadable (int rate) noexcept
        {
            return rate == FloatAudioFormat::lowSampleRate
                || (rate >= FloatAudioFormat::minSampleRate && rate <= FloatAudioFormat::maxSampleRate);
        }

        bool isChannelCountReadable (int channels) noexcept
        {
            return channels >= 1 && channels <= FloatAudioFormat::maxChannels;
        }

        //==============================================================================
        /** Reads the header on construction and then the samples through the stream. */
        class FloatAudioFormatReader  : public juce::AudioFormatReader
        {
        public:
            explicit FloatAudioFormatReader (juce::InputStream* in)
                : juce::AudioFormatReader (in, floatFormatName)
            {
                if ((juce::uint32) input->readInt() != getMagic())
                    return;

                hasMagic = true;
                dataOffset = input->readInt();
                headerSampleRate = input->readInt();
                sampleRate = headerSampleRate;
                lengthInSamples = input->readInt();
                numChannels = (unsigned int) juce::jmax (0, (int) input->readShort());
                bigEndianSamples = input->readShort() != 0;
                bitsPerSample = 32;
                usesFloatingPointData = true;

                // A damaged header must not send readers outside the file.
                if (dataOffset < fixedHeaderBytes || lengthInSamples < 0)
                {
                    lengthInSamples = 0;
                    headerIsUsable = false;
                }

                if (! isSampleRateReadable ((int) sampleRate) || ! isChannelCountReadable ((int) numChannels))
                    sampleRate = 0;
            }

            bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples) override
            {
                clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                                   startSampleInFile, numSamples, lengthInSamples);

                if (numSamples <= 0)
                    return true;

                const auto channels = (int) numChannels;
                const auto bytesPerFrame = 4 * channels;
                input->setPosition (dataOffset + startSampleInFile * bytesPerFrame);

                const auto framesPerChunk = juce::jmax (1, readChunkBytes / bytesPerFrame);
                juce::HeapBlock<char> chunk ((size_t) (framesPerChunk * bytesPerFrame));

                while (numSamples > 0)
                {
                    const auto frames = juce::jmin (numSamples, framesPerChunk);
                    const auto bytesWanted = frames * bytesPerFrame;
                    const auto bytesRead = juce::jmax (0, input->read (chunk, bytesWanted));

                    if (bytesRead < bytesWanted)
                        std::memset (chunk + bytesRead, 0, (size_t) (bytesWanted - bytesRead));

                    deinterleave (chunk, channels, bigEndianSamples, destChannels, numDestChannels,
                                  startOffsetInDestBuffer, frames);

                    startOffsetInDestBuffer += frames;
                    numSamples -= frames;
                }

                return true;
            }

            juce::int64 dataOffset = 0;
            int headerSampleRate = 0;
            bool hasMagic = false;
            bool bigEndianSamples = false;
            bool headerIsUsable = true;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatAudioFormatReader)
        };

        //==============================================================================
        class MemoryMappedFloatReader  : public juce::MemoryMappedAudioFormatReader
        {
        public:
            MemoryMappedFloatReader (const juce::File& f, const FloatAudioFormatReader& details)
                : juce::MemoryMappedAudioFormatReader (f, details, details.dataOffset,
                                                       details.lengthInSamples * 4 * (juce::int64) details.numChannels,
                                                       4 * (int) details.numChannels),
                  bigEndianSamples (details.bigEndianSamples)
            {
            }

            bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples) override
            {
                clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                                   startSampleInFile, numSamples, lengthInSamples);

                if (numSamples <= 0)
                    return true;

                if (map == nullptr || ! mappedSection.contains (juce::Range<juce::int64> (startSampleInFile, startSampleInFile + numSamples)))
                    return false;

                deinterleave (static_cast<const char*> (sampleToPointer (startSampleInFile)), (int) numChannels,
                              bigEndianSamples, destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
                return true;
            }

            void getSample (juce::int64 sample, float* result) const noexcept override
            {
                const auto channels = (int) numChannels;

                if (map == nullptr || ! mappedSection.contains (sample))
                {
                    juce::FloatVectorOperations::clear (result, channels);
                    return;
                }

                auto* source = static_cast<const char*> (sampleToPointer (sample));

                for (int ch = 0; ch < channels; ++ch)
                    result[ch] = readFloat (source + ch * 4, bigEndianSamples);
            }

            using juce::AudioFormatReader::readMaxLevels;

            void readMaxLevels (juce::int64 startSampleInFile, juce::int64 numSamples,
                                juce::Range<float>* results, int numChannelsToRead) override
            {
                if (numSamples <= 0 || map == nullptr
                     || ! mappedSection.contains (juce::Range<juce::int64> (startSampleInFile, startSampleInFile + numSamples)))
                {
                    for (int ch = 0; ch < numChannelsToRead; ++ch)
                        results[ch] = {};

                    return;
                }

                const auto channels = (int) numChannels;
                auto* start = static_cast<const char*> (sampleToPointer (startSampleInFile));

                for (int ch = 0; ch < numChannelsToRead; ++ch)
                {
                    if (ch >= channels)
                    {
                        results[ch] = {};
                        continue;
                    }

                    auto lowest = readFloat (start + ch * 4, bigEndianSamples);
                    auto highest = lowest;

                    for (juce::int64 i = 1; i < numSamples; ++i)
                    {
                        const auto v = readFloat (start + i * bytesPerFrame + ch * 4, bigEndianSamples);
                        lowest = juce::jmin (lowest, v);
                        highest = juce::jmax (highest, v);
                    }

                    results[ch] = { lowest, highest };
                }
            }

        private:
            const bool bigEndianSamples;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MemoryMappedFloatReader)
        };

        //==============================================================================
        class FloatAudioFormatWriter  : public juce::AudioFormatWriter
        {
        public:
            FloatAudioFormatWriter (juce::OutputStream* out, double rate, unsigned int channels)
                : juce::AudioFormatWriter (out, floatFormatName, rate, channels, 32)
            {
                usesFloatingPointData = true;
                headerPosition = output->getPosition();
                writeHeader();
            }

            ~FloatAudioFormatWriter() override
            {
                if (output->setPosition (headerPosition))
                    writeHeader();
            }

            bool write (const int** samplesToWrite, int numSamples) override
            {
                if (numSamples <= 0)
                    return true;

                if (framesWritten + numSamples > std::numeric_limits<juce::int32>::max())
                    return false;

                const auto channels = (int) numChannels;
                interleaved.malloc ((size_t) numSamples * (size_t) channels);

                // Channels after a missing array are written as silence, so frames stay aligned.
                bool channelMissing = false;

                for (int ch = 0; ch < channels; ++ch)
                {
                    const float* source = nullptr;

                    if (! channelMissing)
                    {
                        source = reinterpret_cast<const float*> (samplesToWrite[ch]);
                        channelMissing = (source == nullptr);
                    }

                    for (int i = 0; i < numSamples; ++i)
                    {
                        // Adding and removing 0.1 flushes denormals to zero.
                        auto value = source != nullptr ? source[i] : 0.0f;
                        value += 0.1f;
                        value -= 0.1f;

                        juce::uint32 bits;
                        std::memcpy (&bits, &value, sizeof (bits));
                        interleaved[(size_t) i * (size_t) channels + (size_t) ch] = juce::ByteOrder::swapIfBigEndian (bits);
                    }
                }

                framesWritten += numSamples;
                return output->write (interleaved, (size_t) numSamples * (size_t) channels * sizeof (juce::uint32));
            }

            bool flush() override
            {
                return false;
            }

        private:
            juce::int64 headerPosition = 0;
            juce::int64 framesWritten = 0;
            juce::HeapBlock<juce::uint32> interleaved;

            void writeHeader()
            {
                output->writeInt ((int) getMagic());
                output->writeInt (FloatAudioFormat::headerSize);
                output->writeInt (juce::roundToInt (sampleRate));
                output->writeInt ((int) framesWritten);
                output->writeShort ((short) numChannels);
                output->writeShort (0);
                output->writeRepeatedByte (0, (size_t) (FloatAudioFormat::headerSize - fixedHeaderBytes));
            }

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatAudioFormatWriter)
        };
    }

    //==============================================================================
    FloatAudioFormat::FloatAudioFormat()
        : juce::AudioFormat (floatFormatName, fileExtension)
    {
    }

    FloatAudioFormat::~FloatAudioFormat() = default;

    juce::Array<int> FloatAudioFormat::getPossibleSampleRates()
    {
        return { 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };
    }

    juce::Array<int> FloatAudioFormat::getPossibleBitDepths()     { return { 32 }; }
    bool FloatAudioFormat::canDoStereo()                          { return true; }
    bool FloatAudioFormat::canDoMono()                            { return true; }
    bool FloatAudioFormat::isCompressed()                         { return false; }

    bool FloatAudioFormat::canHandleFile (const juce::File& f)
    {
        return f.hasFileExtension (fileExtension)
            || f.hasFileExtension (".freeze")
            || f.getFileExtension().isEmpty();
    }

    juce::Result FloatAudioFormat::checkStream (juce::InputStream& in)
    {
        const FloatAudioFormatReader header (new ForwardingInputStream (in));

        if (! header.hasMagic || ! header.headerIsUsable)
            return juce::Result::fail (describeDamage (floatFormatName));

        if (! isChannelCountReadable ((int) header.numChannels))
            return juce::Result::fail (describeChannelCount ((int) header.numChannels, maxChannels));

        if (header.sampleRate <= 0)
            return juce::Result::fail (TRANS ("The file's sample rate is XRATEX Hz; files of this format are read at 22050 Hz and at 32000 to 192000 Hz")
                                           .replace ("XRATEX", juce::String (header.headerSampleRate)));

        return juce::Result::ok();
    }

    juce::AudioFormatReader* FloatAudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
    {
        if (in == nullptr)
            return nullptr;

        auto reader = std::make_unique<FloatAudioFormatReader> (in);

        if (reader->sampleRate > 0 && reader->headerIsUsable)
            return reader.release();

        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;

        return nullptr;
    }

    juce::MemoryMappedAudioFormatReader* FloatAudioFormat::createMemoryMappedReader (const juce::File& f)
    {
        std::unique_ptr<FloatAudioFormatReader> header;

        {
            auto in = std::make_unique<juce::FileInputStream> (f);

            if (! in->openedOk())
                return nullptr;

            header = std::make_unique<FloatAudioFormatReader> (in.release());
        }

        // Only the length decides: a header whose rate the stream reader refuses still maps,
        // reporting whatever it holds. Without channels there is no frame to map.
        if (header->lengthInSamples <= 0 || ! header->headerIsUsable || header->numChannels == 0)
            return nullptr;

        std::unique_ptr<juce::InputStream> (std::exchange (header->input, nullptr));  // closes the file before mapping it
        return new MemoryMappedFloatReader (f, *header);
    }

    juce::AudioFormatWriter* FloatAudioFormat::createWriterFor (juce::OutputStream* out, double rate,
                                                                unsigned int numChannels, int, const juce::StringPairArray&, int)
    {
        if (out == nullptr
             || ! isSampleRateReadable (juce::roundToInt (rate))
             || ! isChannelCountReadable ((int) numChannels))
            return nullptr;

        return new FloatAudioFormatWriter (out, rate, numChannels);
    }
}
