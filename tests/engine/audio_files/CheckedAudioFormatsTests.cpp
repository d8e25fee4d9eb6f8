#include "engine/audio_files/CheckedAudioFormats.h"

#include "engine/audio_files/AudioFileCache.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileManager.h"
#include "tests/common/AudioTestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quellmark::engine;
using quellmark::testing::TestEngine;

namespace
{
    //==============================================================================
    /** Builds small RIFF and IFF files chunk by chunk, with any length field a test wants. */
    struct ChunkWriter
    {
        explicit ChunkWriter (bool bigEndianToUse) : bigEndian (bigEndianToUse) {}

        void writeInt (juce::uint32 v)      { bigEndian ? out.writeIntBigEndian ((int) v) : out.writeInt ((int) v); }
        void writeShort (int v)             { bigEndian ? out.writeShortBigEndian ((short) v) : out.writeShort ((short) v); }
        void writeId (const char* id)       { out.write (id, 4); }

        /** A chunk whose length field says claimedLength, whatever the body holds. */
        void writeChunk (const char* id, const juce::MemoryBlock& body, juce::int64 claimedLength = -1)
        {
            writeId (id);
            writeInt ((juce::uint32) (claimedLength >= 0 ? claimedLength : (juce::int64) body.getSize()));
            out.write (body.getData(), body.getSize());

            if ((body.getSize() & 1) != 0)
                out.writeByte (0);
        }

        juce::MemoryBlock finish (const char* container, const char* type)
        {
            ChunkWriter file (bigEndian);
            file.writeId (container);
            file.writeInt ((juce::uint32) out.getDataSize() + 4);
            file.writeId (type);
            file.out.write (out.getData(), out.getDataSize());
            return file.out.getMemoryBlock();
        }

        bool bigEndian;
        juce::MemoryOutputStream out;
    };

    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryOutputStream out;

        for (auto v : values)
            out.writeByte ((char) v);

        return out.getMemoryBlock();
    }

    // 16-bit frames whose samples are their own index, so a wrong offset shows as a wrong number.
    juce::MemoryBlock indexFrames (int numChannels, int numFrames, bool bigEndian)
    {
        juce::MemoryOutputStream out;

        for (int i = 0; i < numFrames; ++i)
            for (int ch = 0; ch < numChannels; ++ch)
                bigEndian ? out.writeShortBigEndian ((short) i) : out.writeShort ((short) i);

        return out.getMemoryBlock();
    }

    juce::MemoryBlock makeAiff (int numChannels, juce::uint32 claimedFrames, int numFrames, int bitsPerSample = 16,
                                const std::function<void (ChunkWriter&)>& addChunks = {})
    {
        ChunkWriter chunks (true);
        ChunkWriter comm (true);
        comm.writeShort (numChannels);
        comm.writeInt (claimedFrames);
        comm.writeShort (bitsPerSample);
        comm.out.write (bytes ({ 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 }).getData(), 10);  // 44100 Hz
        chunks.writeChunk ("COMM", comm.out.getMemoryBlock());

        if (addChunks)
            addChunks (chunks);

        ChunkWriter ssnd (true);
        ssnd.writeInt (0);
        ssnd.writeInt (0);
        const auto frames = indexFrames (juce::jlimit (1, 2, numChannels), numFrames, true);
        ssnd.out.write (frames.getData(), frames.getSize());
        chunks.writeChunk ("SSND", ssnd.out.getMemoryBlock());
        return chunks.finish ("FORM", "AIFF");
    }

    juce::MemoryBlock makeWav (int numChannels, int numFrames, const std::function<void (ChunkWriter&)>& addChunks = {},
                               juce::int64 claimedDataLength = -1)
    {
        ChunkWriter chunks (false);
        ChunkWriter fmt (false);
        fmt.writeShort (1);
        fmt.writeShort (numChannels);
        fmt.writeInt (44100);
        fmt.writeInt (44100u * 2u * (juce::uint32) numChannels);
        fmt.writeShort (2 * numChannels);
        fmt.writeShort (16);
        chunks.writeChunk ("fmt ", fmt.out.getMemoryBlock());
        chunks.writeChunk ("data", indexFrames (numChannels, numFrames, false), claimedDataLength);

        if (addChunks)
            addChunks (chunks);

        return chunks.finish ("RIFF", "WAVE");
    }

    //==============================================================================
    struct CheckedAudioFormatsTests  : public ::testing::Test
    {
        TestEngine test;
        AudioFileFormatManager& formats = test.engine.getAudioFileFormatManager();

        juce::File save (const juce::String& name, const juce::MemoryBlock& data)
        {
            auto f = test.folder.getChildFile (name);
            f.replaceWithData (data.getData(), data.getSize());
            return f;
        }

        std::unique_ptr<juce::AudioFormatReader> open (const juce::File& f)
        {
            return std::unique_ptr<juce::AudioFormatReader> (formats.getReadFormats().createReaderFor (f));
        }

        std::unique_ptr<juce::MemoryMappedAudioFormatReader> openMapped (juce::AudioFormat& format, const juce::File& f)
        {
            std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (format.createMemoryMappedReader (f));

            if (reader != nullptr && ! reader->mapEntireFile())
                return {};

            return reader;
        }

        // Every frame of a file made by indexFrames reads as its index. JUCE's AIFF parser
        // counts the 8 bytes before the frames as data when the header claims more frames.
        static void expectIndexFrames (juce::AudioFormatReader& reader, int numFrames, int extraFrames = 0)
        {
            ASSERT_GE (reader.lengthInSamples, numFrames);
            ASSERT_LE (reader.lengthInSamples, numFrames + extraFrames);
            juce::AudioBuffer<float> b ((int) reader.numChannels, numFrames);
            ASSERT_TRUE (reader.read (&b, 0, numFrames, 0, true, true));

            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                for (int i = 0; i < numFrames; ++i)
                    ASSERT_EQ (juce::roundToInt (b.getSample (ch, i) * 32768.0f), i) << "channel " << ch;
        }
    };
}

//==============================================================================
TEST_F (CheckedAudioFormatsTests, ChannelCountsOutsideOneTo64AreRefusedWithTheReason)
{
    struct Case { int channels; bool opens; };
    const Case cases[] = { { 1, true }, { 2, true }, { 64, true }, { 0, false }, { -1, false }, { -30000, false },
                           { 65, false }, { 30000, false } };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.channels);

        for (auto isAiff : { true, false })
        {
            // The sample data holds at most 2 channels: enough for a header that tells the truth.
            const auto numFrames = 40;
            auto f = isAiff ? save ("channels.aif", makeAiff (c.channels, numFrames, numFrames))
                            : save ("channels.wav", makeWav (c.channels, numFrames));

            auto* format = isAiff ? formats.getAiffFormat() : formats.getWavFormat();
            auto reader = open (f);
            EXPECT_EQ (reader != nullptr, c.opens);
            EXPECT_EQ (openMapped (*format, f) != nullptr, c.opens);

            juce::FileInputStream in (f);
            const auto check = dynamic_cast<CheckedAudioFormat&> (*format).checkStream (in);
            EXPECT_EQ (check.wasOk(), c.opens);

            // WAV stores the count unsigned, AIFF signed.
            const auto stored = isAiff ? c.channels : (c.channels & 0xffff);

            if (! c.opens)
            {
                EXPECT_TRUE (check.getErrorMessage().contains (juce::String (stored) + " channels"))
                    << check.getErrorMessage();
            }
        }
    }
}

TEST_F (CheckedAudioFormatsTests, LengthsAreBoundedByWhatTheFileHolds)
{
    constexpr int numFrames = 300;
    const auto huge = (juce::int64) 0xfffffff0;

    // A header claiming far more audio than the file has, and metadata chunks claiming gigabytes
    // at the end of the file, where a cut or damaged file has them.
    auto aiff = save ("long.aif", makeAiff (2, 0x7ffffff0, numFrames));
    auto wavData = save ("long.wav", makeWav (2, numFrames, {}, huge));
    auto wavChunks = save ("chunks.wav", makeWav (2, numFrames, [&] (ChunkWriter& w)
    {
        for (auto id : { "smpl", "cue ", "bext" })
            w.writeChunk (id, juce::MemoryBlock (64, true), huge);
    }));

    for (auto& f : { aiff, wavData })
    {
        SCOPED_TRACE (f.getFileName());
        auto reader = open (f);
        ASSERT_NE (reader, nullptr);
        expectIndexFrames (*reader, numFrames, 2);

        auto mapped = openMapped (*formats.findFormatForFile (f), f);
        ASSERT_NE (mapped, nullptr);
        expectIndexFrames (*mapped, numFrames, 2);
    }

    // Each of the chunks above asks JUCE's parser for 4 GB unless its length is cut.
    for (auto& name : { "smpl", "cue ", "bext" })
    {
        SCOPED_TRACE (name);
        auto f = save ("chunk.wav", makeWav (2, numFrames, [&] (ChunkWriter& w) { w.writeChunk (name, juce::MemoryBlock (64, true), huge); }));
        auto reader = open (f);
        ASSERT_NE (reader, nullptr);
        expectIndexFrames (*reader, numFrames);
    }

    auto reader = open (wavChunks);
    ASSERT_NE (reader, nullptr);
    expectIndexFrames (*reader, numFrames);
}

TEST_F (CheckedAudioFormatsTests, AWavLabelListCutShortAtTheEndOfTheFileIsRead)
{
    // Found by fuzzing: a list of odd length cut at the end of the file kept JUCE's
    // parser looking for the list's padding byte for ever.
    auto data = makeWav (1, 20, [] (ChunkWriter& w)
    {
        ChunkWriter list (false);
        list.writeId ("adtl");
        list.writeId ("labl");
        list.writeInt (10);
        list.writeInt (1);
        list.out.write ("Verse", 6);
        list.out.writeByte (0);
        w.writeChunk ("LIST", list.out.getMemoryBlock(), 0x07000016);
    });

    data.setSize (data.getSize() - 1);  // the padding byte: the list now ends the file at an odd length
    auto reader = open (save ("labels.wav", data));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->metadataValues["CueLabel0Text"], "Verse");
}

TEST_F (CheckedAudioFormatsTests, AiffMarkerAndCommentListsAreCut)
{
    constexpr int numFrames = 50;

    // Lists claiming 65535 entries, each entry as short as it can be.
    auto f = save ("marked.aif", makeAiff (1, numFrames, numFrames, 16, [] (ChunkWriter& w)
    {
        ChunkWriter mark (true);
        mark.writeShort (0xffff);

        for (int i = 0; i < 0xffff; ++i)
        {
            mark.writeShort (i + 1);
            mark.writeInt ((juce::uint32) i);
            mark.out.writeByte (1);
            mark.out.writeByte ('m');
        }

        w.writeChunk ("MARK", mark.out.getMemoryBlock());

        ChunkWriter comt (true);
        comt.writeShort (0xffff);

        for (int i = 0; i < 0xffff; ++i)
        {
            comt.writeInt ((juce::uint32) i);
            comt.writeShort (0);
            comt.writeShort (0);
        }

        w.writeChunk ("COMT", comt.out.getMemoryBlock());
    }));

    auto reader = open (f);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->metadataValues["NumCuePoints"], juce::String (CheckedAudioFormat::maxListedItems));
    EXPECT_EQ (reader->metadataValues["NumCueNotes"], juce::String (CheckedAudioFormat::maxListedItems));
    EXPECT_EQ (reader->metadataValues["Cue7Offset"], "7");
    expectIndexFrames (*reader, numFrames);

    // A comment chunk claiming no bytes at all, whose count the parser reads from
    // what follows it (found by fuzzing: 17,000 comments took seconds to list).
    auto shortChunk = save ("short-comments.aif", makeAiff (1, numFrames, numFrames, 16, [] (ChunkWriter& w)
    {
        ChunkWriter comt (true);
        comt.writeShort (0x434f);
        comt.out.writeRepeatedByte (0, 64);
        w.writeChunk ("COMT", comt.out.getMemoryBlock(), 0);
    }));

    if (auto shortReader = open (shortChunk))
    {
        EXPECT_LE (shortReader->metadataValues["NumCueNotes"].getIntValue(), CheckedAudioFormat::maxListedItems);
    }
}

TEST_F (CheckedAudioFormatsTests, AiffSampleSizesItCannotReadAreRefused)
{
    for (auto bits : { 0, 12, 20, 40 })
    {
        auto f = save ("bits.aif", makeAiff (2, 10, 10, bits));
        EXPECT_EQ (open (f), nullptr) << bits;
    }
}

TEST_F (CheckedAudioFormatsTests, AiffSampleRatesAndCompressionsItCannotReadAreRefusedByBothReaders)
{
    // Found by fuzzing: JUCE gave up on such a header after taking the frame count, and
    // its memory-mapped reader then read a byte-order flag that was never set.
    auto unreadableRate = makeAiff (2, 10, 10);
    static_cast<juce::uint8*> (unreadableRate.getData())[28] = 0x36;

    auto unknownCompression = makeAiff (2, 10, 10);
    unknownCompression.insert ("ABCD", 4, 38);
    auto* bytes = static_cast<juce::uint8*> (unknownCompression.getData());
    bytes[19] = 22;  // the COMM chunk's length
    const auto formLength = (juce::uint32) unknownCompression.getSize() - 8;
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = (juce::uint8) (formLength >> (24 - 8 * i));

    for (auto& data : { unreadableRate, unknownCompression })
    {
        auto f = save ("unreadable.aif", data);
        EXPECT_EQ (open (f), nullptr);
        EXPECT_EQ (openMapped (*formats.getAiffFormat(), f), nullptr);
    }
}

TEST_F (CheckedAudioFormatsTests, AifcFilesOpenLikeAifFiles)
{
    const auto data = makeAiff (2, 100, 100);
    auto aif = save ("same.aif", data);
    auto aifc = save ("same.aifc", data);

    EXPECT_EQ (formats.findFormatForFile (aifc), formats.getAiffFormat());
    EXPECT_TRUE (formats.getReadFormats().getWildcardForAllFormats().contains ("*.aifc"));

    auto info = AudioFile (test.engine, aifc).getInfo();
    EXPECT_TRUE (info.wasRead);
    EXPECT_EQ (info.lengthInSamples, 100);
    EXPECT_EQ (test.readThroughEngine (aifc).getMagnitude (0, 100), test.readThroughEngine (aif).getMagnitude (0, 100));

    auto reader = open (aifc);
    ASSERT_NE (reader, nullptr);
    expectIndexFrames (*reader, 100);

    // The cache maps it like any AIFF file.
    auto cached = test.engine.getAudioFileManager().getAudioFileCache().createReader (AudioFile (test.engine, aifc));
    ASSERT_NE (cached, nullptr);
    EXPECT_EQ (cached->getFallbackReader(), nullptr);
}

//==============================================================================
namespace
{
    // A sweep with a little noise-free detail: a sample read from the wrong place differs.
    juce::AudioBuffer<float> makeSweep (int numChannels, int numFrames, double sampleRate)
    {
        juce::AudioBuffer<float> b (numChannels, numFrames);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            double phase = 0.0;

            for (int i = 0; i < numFrames; ++i)
            {
                const auto hz = 100.0 + 3000.0 * i / numFrames + 50.0 * ch;
                phase += juce::MathConstants<double>::twoPi * hz / sampleRate;
                b.setSample (ch, i, (float) (0.5 * std::sin (phase)));
            }
        }

        return b;
    }

    /** Encodes the signal with the installed MP3 encoder; an empty file name when there is none. */
    juce::File encodeMp3 (const juce::File& folder, const juce::String& name, const juce::AudioBuffer<float>& signal,
                          double sampleRate)
    {
        const auto encoder = AudioFileFormatManager::getMp3EncoderPath();

        if (! encoder.existsAsFile())
            return {};

        auto wav = folder.getChildFile (name + ".wav");
        auto mp3 = folder.getChildFile (name + ".mp3");
        mp3.deleteFile();

        if (! quellmark::testing::writeWavFile (wav, signal, sampleRate, 16))
            return {};

        juce::ChildProcess lame;
        const juce::StringArray args { encoder.getFullPathName(), "--quiet", "-b", "64", "--resample",
                                       juce::String (sampleRate / 1000.0), wav.getFullPathName(), mp3.getFullPathName() };

        if (! lame.start (args) || ! lame.waitForProcessToFinish (60000) || lame.getExitCode() != 0)
            return {};

        return mp3;
    }
}

TEST_F (CheckedAudioFormatsTests, Mp3LengthsAreRightAndReadsPastTheEndAreSilent)
{
    constexpr int numFrames = 30000;

    for (auto rate : { 22050.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        auto mp3 = encodeMp3 (test.folder, "sweep" + juce::String ((int) rate), makeSweep (2, numFrames, rate), rate);

        if (mp3 == juce::File())
            GTEST_SKIP() << "no MP3 encoder";

        auto reader = open (mp3);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, rate);

        // The decoder adds the encoder's delay and pads the last frame, less than three frames.
        EXPECT_GE (reader->lengthInSamples, numFrames);
        EXPECT_LT (reader->lengthInSamples, numFrames + 3 * 1152);

        // Read whole, then block by block from places out of order: each block is where it belongs.
        const auto length = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> whole (2, length);
        ASSERT_TRUE (reader->read (&whole, 0, length, 0, true, true));
        EXPECT_GT (whole.getRMSLevel (0, length - 4000, 2000), 0.1f);

        auto fresh = open (mp3);

        for (auto start : { 20000, 3000, 12345, 577, 25000, 1153, 9000 })
        {
            SCOPED_TRACE (start);
            juce::AudioBuffer<float> block (2, 500);
            ASSERT_TRUE (fresh->read (&block, 0, 500, start, true, true));

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 500; ++i)
                    ASSERT_NEAR (block.getSample (ch, i), whole.getSample (ch, start + i), 0.02f) << "frame " << i;
        }

        // Past the end: silence, from the reader and through the cache's decoding reader.
        juce::AudioBuffer<float> after (2, 3000);
        after.applyGain (0.0f);
        after.setSample (0, 0, 1.0f);
        fresh->read (&after, 0, 3000, length + 10, true, true);
        EXPECT_EQ (after.getMagnitude (0, 3000), 0.0f);

        auto cached = test.engine.getAudioFileManager().getAudioFileCache().createReader (AudioFile (test.engine, mp3));
        ASSERT_NE (cached, nullptr);
        EXPECT_EQ (cached->getLengthInSamples(), length);

        const auto stereo = juce::AudioChannelSet::stereo();
        juce::AudioBuffer<float> out (2, 2000);
        cached->setReadPosition (length - 1000);
        cached->readSamples (2000, out, stereo, 0, stereo, 5000);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1000; ++i)
                ASSERT_NEAR (out.getSample (ch, i), whole.getSample (ch, length - 1000 + i), 0.02f) << "frame " << i;

        EXPECT_EQ (out.getMagnitude (1000, 1000), 0.0f);
    }
}

TEST_F (CheckedAudioFormatsTests, FlacStreamInformationMustMatchTheAudio)
{
    constexpr int numFrames = 5000;
    const auto signal = quellmark::testing::signals::pattern (2, numFrames);
    auto flac = test.folder.getChildFile ("good.flac");

    {
        auto out = std::make_unique<juce::FileOutputStream> (flac);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (out.get(), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        out.release();
        writer->writeFromAudioSampleBuffer (signal, 0, numFrames);
    }

    juce::MemoryBlock good;
    flac.loadFileAsData (good);
    ASSERT_EQ (juce::String ((const char*) good.getData(), 4), "fLaC");

    // The stream information starts at byte 8: block sizes (8-11), frame sizes, then rate,
    // channels and sample size packed into bytes 18 to 21.
    using Damage = std::function<void (juce::MemoryBlock&)>;
    auto at = [] (juce::MemoryBlock& m) { return static_cast<juce::uint8*> (m.getData()); };

    const std::pair<const char*, Damage> damaged[] =
    {
        { "block sizes 0",             [&] (juce::MemoryBlock& m) { at (m)[8] = at (m)[9] = 0; } },
        { "largest block below least", [&] (juce::MemoryBlock& m) { at (m)[10] = 0; at (m)[11] = 16; } },
        { "sample rate 0",             [&] (juce::MemoryBlock& m) { at (m)[18] = at (m)[19] = 0; at (m)[20] &= 0x0f; } },
        { "eight channels",            [&] (juce::MemoryBlock& m) { at (m)[20] = (juce::uint8) ((at (m)[20] & 0xf1) | (7 << 1)); } },
        { "24-bit samples",            [&] (juce::MemoryBlock& m) { at (m)[20] |= 1; at (m)[21] = (juce::uint8) ((at (m)[21] & 0x0f) | 0x70); } },
        { "another block first",       [&] (juce::MemoryBlock& m) { at (m)[4] = 1; } },
        { "second stream information", [&] (juce::MemoryBlock& m)
            {
                // A mono copy of the block after the first, which no longer is the last.
                juce::MemoryBlock second (m.begin() + 4, 4 + 34);
                static_cast<juce::uint8*> (second.getData())[0] &= 0x80;
                static_cast<juce::uint8*> (second.getData())[4 + 12] &= 0xf1;
                at (m)[4] &= 0x7f;
                m.insert (second.getData(), second.getSize(), 4 + 4 + 34);
            } },
    };

    {
        auto reader = open (flac);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, numFrames);
    }

    for (auto& [name, damage] : damaged)
    {
        SCOPED_TRACE (name);
        auto data = good;
        damage (data);

        auto f = save ("damaged.flac", data);
        EXPECT_EQ (open (f), nullptr);

        juce::MemoryInputStream in (data, false);
        const auto check = dynamic_cast<CheckedAudioFormat&> (*formats.getFlacFormat()).checkStream (in);
        EXPECT_TRUE (check.failed());
        EXPECT_TRUE (check.getErrorMessage().contains ("FLAC")) << check.getErrorMessage();
    }
}

TEST_F (CheckedAudioFormatsTests, DamagedFilesAreRefusedOrReadWithoutHarm)
{
    // One small file of each checked format, with the chunks and blocks a parser lists.
    juce::Array<std::pair<juce::String, juce::MemoryBlock>> sources;
    sources.add ({ "wav", makeWav (2, 400, [] (ChunkWriter& w) { w.writeChunk ("smpl", juce::MemoryBlock (60, true)); }) });
    sources.add ({ "aif", makeAiff (2, 400, 400, 16, [] (ChunkWriter& w)
    {
        ChunkWriter mark (true);
        mark.writeShort (1);
        mark.writeShort (1);
        mark.writeInt (10);
        mark.out.writeByte (1);
        mark.out.writeByte ('m');
        w.writeChunk ("MARK", mark.out.getMemoryBlock());
    }) });

    {
        auto flac = test.folder.getChildFile ("source.flac");
        auto out = std::make_unique<juce::FileOutputStream> (flac);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (out.get(), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        out.release();
        writer->writeFromAudioSampleBuffer (quellmark::testing::signals::pattern (2, 3000), 0, 3000);
        writer.reset();

        juce::MemoryBlock data;
        flac.loadFileAsData (data);
        sources.add ({ "flac", data });
    }

    auto mp3 = encodeMp3 (test.folder, "short", makeSweep (2, 5000, 22050.0), 22050.0);

    if (mp3 != juce::File())
    {
        juce::MemoryBlock data;
        mp3.loadFileAsData (data);
        sources.add ({ "mp3", data });
    }

    auto& cache = test.engine.getAudioFileManager().getAudioFileCache();
    const auto rightOnly = juce::AudioChannelSet::discreteChannels (0);
    juce::AudioChannelSet right;
    right.addChannel (juce::AudioChannelSet::right);
    juce::Random random (60);

    for (auto& [extension, source] : sources)
    {
        // Cut at many places, and with bytes of the headers and first frames changed.
        juce::Array<juce::MemoryBlock> variants;

        for (size_t size : { (size_t) 4, (size_t) 50, (size_t) 200, (size_t) 420, (size_t) 700, source.getSize() / 2 })
            variants.add (juce::MemoryBlock (source.getData(), juce::jmin (size, source.getSize())));

        for (int i = 0; i < 40; ++i)
        {
            auto data = source;

            for (int n = 0; n < 8; ++n)
                static_cast<juce::uint8*> (data.getData())[random.nextInt ((int) juce::jmin ((size_t) 1500, data.getSize()))] = (juce::uint8) random.nextInt (256);

            variants.add (data);
        }

        for (int i = 0; i < variants.size(); ++i)
        {
            SCOPED_TRACE (extension + " " + juce::String (i));
            auto f = save ("damaged" + juce::String (i) + "." + extension, variants.getReference (i));

            if (auto reader = open (f))
            {
                // The right channel alone leaves the first destination null.
                juce::AudioBuffer<float> b (1, 3000);
                reader->read (&b, 0, 3000, 0, false, true);
                reader->read (&b, 0, 3000, reader->lengthInSamples - 1000, true, true);
            }

            if (auto cached = cache.createReader (AudioFile (test.engine, f)))
            {
                juce::AudioBuffer<float> b (1, 2000);
                cached->readSamples (2000, b, juce::AudioChannelSet::mono(), 0, right, -1);
                cached->readSamples (2000, b, juce::AudioChannelSet::mono(), 0, rightOnly, 0);
            }
        }
    }
}

TEST_F (CheckedAudioFormatsTests, RefusedFilesSayWhy)
{
    // The raw float format's 512-byte header with a few frames after it.
    auto makeFloatHeader = [] (int rate, int channels)
    {
        juce::MemoryOutputStream out;
        out.write ("QMKF", 4);
        out.writeInt (512);
        out.writeInt (rate);
        out.writeInt (10);
        out.writeShort ((short) channels);
        out.writeShort (0);
        out.writeRepeatedByte (0, 492 + (size_t) (10 * 4 * channels));
        return out.getMemoryBlock();
    };

    auto text = test.folder.getChildFile ("words.wav");
    text.replaceWithText ("not a wave file at all, only some words that go on for a while");

    const std::pair<juce::File, const char*> cases[] =
    {
        { test.folder.getChildFile ("missing.wav"),        "doesn't exist" },
        { text,                                            "not a valid WAV file" },
        { save ("many.aif", makeAiff (30000, 10, 10)),     "30000 channels" },
        { save ("twelve.aiff", makeAiff (2, 10, 10, 12)),  "12-bit samples" },
        { save ("notes.txt", makeWav (2, 10)),             "not in an audio format that can be read" },
        { save ("low.qmkaudio", makeFloatHeader (24000, 2)), "24000 Hz" },
        { save ("wide.freeze", makeFloatHeader (44100, 20)), "20 channels" },
        { save ("other.ogg", makeWav (2, 10)),             "not a valid Ogg-Vorbis file" },
    };

    for (auto& [file, reason] : cases)
    {
        SCOPED_TRACE (file.getFileName());
        const auto check = formats.checkFileCanBeRead (file);
        EXPECT_TRUE (check.failed());
        EXPECT_TRUE (check.getErrorMessage().contains (reason)) << check.getErrorMessage();

        EXPECT_TRUE (check.getErrorMessage().contains (file.getFileName())) << check.getErrorMessage();

        const auto info = AudioFile (test.engine, file).getInfo();
        EXPECT_FALSE (info.wasRead);
        EXPECT_EQ (info.readError, check.getErrorMessage());
    }

    auto good = save ("good.wav", makeWav (2, 10));
    EXPECT_TRUE (formats.checkFileCanBeRead (good).wasOk());
    EXPECT_TRUE (AudioFile (test.engine, good).getInfo().readError.isEmpty());
}

TEST_F (CheckedAudioFormatsTests, SoundFilesWithMetadataReadExactlyAsJuceReadsThem)
{
    constexpr int numFrames = 3000;
    const auto signal = quellmark::testing::signals::pattern (2, numFrames);

    juce::StringPairArray metadata (juce::WavAudioFormat::createBWAVMetadata ("a take", "Kestrova", "ref",
                                                                              juce::Time (2024, 5, 1, 12, 0), 44100, "history"));
    metadata.set ("NumCuePoints", "2");
    metadata.set ("Cue0Identifier", "1");
    metadata.set ("Cue0Offset", "100");
    metadata.set ("Cue1Identifier", "2");
    metadata.set ("Cue1Offset", "2000");
    metadata.set ("NumCueLabels", "2");
    metadata.set ("CueLabel0Identifier", "1");
    metadata.set ("CueLabel0Text", "verse");
    metadata.set ("CueLabel1Identifier", "2");
    metadata.set ("CueLabel1Text", "chorus");
    metadata.set ("NumSampleLoops", "1");
    metadata.set ("Loop0Start", "10");
    metadata.set ("Loop0End", "2900");
    metadata.set ("MidiUnityNote", "60");

    const std::pair<const char*, std::unique_ptr<juce::AudioFormat>> writers[] =
    {
        { "meta.wav", std::make_unique<juce::WavAudioFormat>() },
        { "meta.aif", std::make_unique<juce::AiffAudioFormat>() },
    };

    for (auto& [name, writerFormat] : writers)
    {
        SCOPED_TRACE (name);
        auto f = test.folder.getChildFile (name);

        {
            auto out = std::make_unique<juce::FileOutputStream> (f);
            std::unique_ptr<juce::AudioFormatWriter> writer (writerFormat->createWriterFor (out.get(), 44100.0, 2, 24, metadata, 0));
            ASSERT_NE (writer, nullptr);
            out.release();
            writer->writeFromAudioSampleBuffer (signal, 0, numFrames);
        }

        std::unique_ptr<juce::AudioFormatReader> plain (writerFormat->createReaderFor (new juce::FileInputStream (f), true));
        auto checked = open (f);
        ASSERT_NE (plain, nullptr);
        ASSERT_NE (checked, nullptr);

        EXPECT_EQ (checked->metadataValues.getDescription(), plain->metadataValues.getDescription());
        EXPECT_EQ (checked->metadataValues["CueLabel1Text"], plain->metadataValues["CueLabel1Text"]);
        EXPECT_EQ (checked->lengthInSamples, numFrames);

        juce::AudioBuffer<float> a (2, numFrames), b (2, numFrames);
        plain->read (&a, 0, numFrames, 0, true, true);
        checked->read (&b, 0, numFrames, 0, true, true);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numFrames; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
    }
}
