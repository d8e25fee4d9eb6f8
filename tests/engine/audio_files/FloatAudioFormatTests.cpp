#include "engine/audio_files/FloatAudioFormat.h"
#include "tests/common/TestHelpers.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct FloatAudioFormatTests  : public ::testing::Test
    {
        // Channel c, frame i holds (c + 1) * 1000 + i, exact in a float.
        static float valueAt (int channel, int frame)    { return (float) ((channel + 1) * 1000 + frame); }

        juce::File write (const juce::String& name, int numChannels, int numFrames, double rate = 44100.0)
        {
            auto f = folder.getChildFile (name);
            juce::AudioBuffer<float> buffer (numChannels, numFrames);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < numFrames; ++i)
                    buffer.setSample (ch, i, valueAt (ch, i));

            auto out = std::make_unique<juce::FileOutputStream> (f);
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), rate, (unsigned int) numChannels,
                                                                                     32, {}, 0));
            EXPECT_NE (writer, nullptr);

            if (writer != nullptr)
            {
                out.release();
                writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
            }

            return f;
        }

        std::unique_ptr<juce::AudioFormatReader> openStream (const juce::File& f)
        {
            return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new juce::FileInputStream (f), true));
        }

        // Rewrites a file as its big-endian twin: byte-order flag 1 and every sample swapped.
        static void makeBigEndian (const juce::File& f)
        {
            juce::MemoryBlock data;
            f.loadFileAsData (data);
            auto* bytes = static_cast<char*> (data.getData());
            bytes[18] = 1;

            for (size_t pos = FloatAudioFormat::headerSize; pos + 4 <= data.getSize(); pos += 4)
                std::reverse (bytes + pos, bytes + pos + 4);

            f.replaceWithData (data.getData(), data.getSize());
        }

        void expectFrames (juce::AudioFormatReader& reader, int numChannels, int numFrames)
        {
            juce::AudioBuffer<float> buffer (numChannels, numFrames);
            ASSERT_TRUE (reader.read (&buffer, 0, numFrames, 0, true, true));

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < numFrames; i += 97)
                    ASSERT_EQ (buffer.getSample (ch, i), valueAt (ch, i)) << "channel " << ch << " frame " << i;
        }

        FloatAudioFormat format;
        juce::File folder { quellmark::testing::createTemporaryFolder ("float") };
    };
}

TEST_F (FloatAudioFormatTests, WritesTheHeaderAndInterleavedFloats)
{
    auto f = write ("take.qmkaudio", 2, 1000);

    juce::MemoryBlock data;
    ASSERT_TRUE (f.loadFileAsData (data));
    ASSERT_EQ (data.getSize(), 512u + 8000u);

    juce::MemoryInputStream in (data, false);
    EXPECT_EQ (in.readInt(), (int) juce::ByteOrder::littleEndianInt ("QMKF"));
    EXPECT_EQ (in.readInt(), 512);
    EXPECT_EQ (in.readInt(), 44100);
    EXPECT_EQ (in.readInt(), 1000);
    EXPECT_EQ (in.readShort(), 2);
    EXPECT_EQ (in.readShort(), 0);

    for (int i = 20; i < 512; ++i)
        ASSERT_EQ (static_cast<const char*> (data.getData())[i], 0) << "byte " << i;

    // Frame 0 channel 1 is the second float of the data.
    in.setPosition (516);
    EXPECT_EQ (in.readFloat(), valueAt (1, 0));

    EXPECT_EQ (format.getFormatName(), "Quellmark audio file");
}

TEST_F (FloatAudioFormatTests, StoresTheRateRoundedToTheNearestHertz)
{
    auto f = write ("odd.qmkaudio", 1, 10, 44100.6);
    auto reader = openStream (f);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44101.0);
}

TEST_F (FloatAudioFormatTests, ReadsBackThroughStreamAndMappedReaders)
{
    auto little = write ("little.qmkaudio", 2, 1000);
    auto big = write ("big.qmkaudio", 2, 1000);
    makeBigEndian (big);

    for (auto& f : { little, big })
    {
        SCOPED_TRACE (f.getFileName());

        auto reader = openStream (f);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, 1000);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        expectFrames (*reader, 2, 1000);

        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (f));
        ASSERT_NE (mapped, nullptr);
        ASSERT_TRUE (mapped->mapEntireFile());
        expectFrames (*mapped, 2, 1000);

        float frame[2] = {};
        mapped->getSample (10, frame);
        EXPECT_EQ (frame[0], valueAt (0, 10));
        EXPECT_EQ (frame[1], valueAt (1, 10));

        juce::Range<float> levels[2];
        mapped->readMaxLevels (100, 50, levels, 2);
        EXPECT_EQ (levels[0], juce::Range<float> (valueAt (0, 100), valueAt (0, 149)));
        EXPECT_EQ (levels[1], juce::Range<float> (valueAt (1, 100), valueAt (1, 149)));

        mapped->readMaxLevels (990, 50, levels, 2);
        EXPECT_EQ (levels[0], juce::Range<float>());
    }
}

TEST_F (FloatAudioFormatTests, ReadsBeyondTheEndAndExtraChannelsAsZeros)
{
    auto f = write ("short.qmkaudio", 2, 1000);
    auto reader = openStream (f);
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (f));
    ASSERT_NE (reader, nullptr);
    ASSERT_NE (mapped, nullptr);
    ASSERT_TRUE (mapped->mapEntireFile());

    for (auto* r : { reader.get(), static_cast<juce::AudioFormatReader*> (mapped.get()) })
    {
        juce::AudioBuffer<float> buffer (4, 200);

        int* dest[4];

        for (int ch = 0; ch < 4; ++ch)
        {
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 9.0f, 200);
            dest[ch] = reinterpret_cast<int*> (buffer.getWritePointer (ch));
        }

        ASSERT_TRUE (r->readSamples (dest, 4, 0, 900, 200));

        EXPECT_EQ (buffer.getSample (0, 0), valueAt (0, 900));
        EXPECT_EQ (buffer.getSample (1, 99), valueAt (1, 999));
        EXPECT_EQ (buffer.getSample (0, 100), 0.0f);
        EXPECT_EQ (buffer.getSample (1, 199), 0.0f);
        EXPECT_EQ (buffer.getMagnitude (2, 0, 200), 0.0f);
        EXPECT_EQ (buffer.getMagnitude (3, 0, 200), 0.0f);
    }
}

TEST_F (FloatAudioFormatTests, Reads22050HzFilesItOffersToWrite)
{
    ASSERT_TRUE (format.getPossibleSampleRates().contains (22050));

    auto f = write ("low.qmkaudio", 1, 500, 22050.0);
    auto reader = openStream (f);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 22050.0);
    expectFrames (*reader, 1, 500);
}

TEST_F (FloatAudioFormatTests, RefusesToWriteFilesItCouldNotRead)
{
    juce::MemoryOutputStream out;

    for (auto [rate, channels] : { std::pair { 8000.0, 2 }, { 24000.0, 2 }, { 31999.0, 1 }, { 384000.0, 2 },
                                   { 44100.0, 0 }, { 44100.0, 17 } })
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (&out, rate, (unsigned int) channels, 32, {}, 0));
        EXPECT_EQ (writer, nullptr) << rate << " Hz, " << channels << " channels";
    }

    EXPECT_EQ (format.createWriterFor (nullptr, 44100.0, 2, 32, {}, 0), nullptr);
}

TEST_F (FloatAudioFormatTests, OpensExactlyTheRatesItWrites)
{
    // 22050 Hz is the one rate below 32000 Hz that the format offers, so it is the only one read.
    const std::pair<int, bool> cases[] = { { 22049, false }, { 22050, true }, { 22051, false }, { 24000, false },
                                           { 31999, false }, { 32000, true }, { 192000, true }, { 192001, false } };

    for (auto [rate, opens] : cases)
    {
        auto f = write ("rate.qmkaudio", 1, 10);
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        auto* bytes = static_cast<char*> (data.getData());
        const auto stored = juce::ByteOrder::swapIfBigEndian ((juce::uint32) rate);
        std::memcpy (bytes + 8, &stored, 4);
        f.replaceWithData (data.getData(), data.getSize());

        auto reader = openStream (f);
        EXPECT_EQ (reader != nullptr, opens) << rate << " Hz";
    }
}

TEST_F (FloatAudioFormatTests, RefusesBadHeadersWithoutCrashing)
{
    auto header = [] (juce::uint32 magic, int offset, int rate, int length, short channels)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt (offset);
        out.writeInt (rate);
        out.writeInt (length);
        out.writeShort (channels);
        out.writeShort (0);
        out.writeRepeatedByte (0, 492);
        out.writeRepeatedByte (0, 400);  // some sample data
        return out.getMemoryBlock();
    };

    const auto magic = juce::ByteOrder::littleEndianInt ("QMKF");

    struct Case { const char* name; juce::MemoryBlock data; bool mapped; };
    const Case cases[] =
    {
        { "empty",            {},                                                 false },
        { "wrong magic",      header (juce::ByteOrder::littleEndianInt ("RIFF"), 512, 44100, 10, 2), false },
        { "rate refused",     header (magic, 512, 8000, 10, 3),                   true },
        { "no channels",      header (magic, 512, 44100, 10, 0),                  false },
        { "offset in header", header (magic, -4, 44100, 10, 2),                   false },
        { "negative length",  header (magic, 512, 44100, -5, 2),                  false },
        { "cut short",        juce::MemoryBlock ("QMKF\0\2\0", 7),                false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto f = folder.getChildFile ("bad.qmkaudio");
        f.deleteFile();
        ASSERT_TRUE (f.create());
        f.appendData (c.data.getData(), c.data.getSize());

        // Asked not to delete the stream on failure, the format leaves it to us.
        auto stream = std::make_unique<juce::FileInputStream> (f);
        EXPECT_EQ (format.createReaderFor (stream.get(), false), nullptr);

        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (f));
        EXPECT_EQ (mapped != nullptr, c.mapped);

        if (mapped != nullptr)
        {
            EXPECT_EQ (mapped->sampleRate, 0.0);
            EXPECT_TRUE (mapped->mapEntireFile());
        }
    }
}

TEST_F (FloatAudioFormatTests, ReadsTheMissingEndOfATruncatedFileAsZeros)
{
    auto f = write ("cut.qmkaudio", 2, 1000);
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    f.replaceWithData (data.getData(), 512 + 400 * 8);

    auto reader = openStream (f);
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> buffer (2, 1000);
    EXPECT_TRUE (reader->read (&buffer, 0, 1000, 0, true, true));
    EXPECT_EQ (buffer.getSample (0, 399), valueAt (0, 399));
    EXPECT_EQ (buffer.getMagnitude (400, 600), 0.0f);

    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (f));
    ASSERT_NE (mapped, nullptr);
    mapped->mapEntireFile();
    EXPECT_FALSE (mapped->read (&buffer, 0, 1000, 0, true, true));
}

TEST_F (FloatAudioFormatTests, HandlesItsOwnFreezeAndExtensionlessFiles)
{
    const std::pair<const char*, bool> cases[] = { { "take.qmkaudio", true }, { "trackFreeze_1.freeze", true },
                                                   { "take", true }, { "take.wav", false } };

    for (auto [name, expected] : cases)
        EXPECT_EQ (format.canHandleFile (folder.getChildFile (name)), expected) << name;
}
