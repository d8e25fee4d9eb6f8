#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileUtils.h"
#include "engine/audio_files/AudioFileWriter.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct AudioFileUtilsTests  : public ::testing::Test
    {
        AudioFileFormatManager& formats()   { return env.engine.getAudioFileFormatManager(); }

        // Frame i of channel c holds ((i + 1) mod 1000) / 2000, negated on odd channels.
        static juce::AudioBuffer<float> makeRamp (int numChannels, int numFrames)
        {
            juce::AudioBuffer<float> buffer (numChannels, numFrames);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < numFrames; ++i)
                    buffer.setSample (ch, i, (ch % 2 == 0 ? 1.0f : -1.0f) * (float) ((i + 1) % 1000) / 2000.0f);

            return buffer;
        }

        juce::File write (const juce::String& name, const juce::AudioBuffer<float>& buffer, int bits = 16,
                          const juce::StringPairArray& metadata = {})
        {
            auto f = env.folder.getChildFile (name);
            auto* format = formats().findFormatForFile (f);
            AudioFileWriter::Ptr writer (new AudioFileWriter (AudioFile (env.engine, f), format, buffer.getNumChannels(),
                                                              44100.0, bits, metadata, 0));
            EXPECT_TRUE (writer->appendBuffer (buffer, buffer.getNumSamples()));
            return f;
        }

        std::unique_ptr<juce::AudioFormatReader> open (const juce::File& f)
        {
            juce::AudioFormat* format = nullptr;
            return AudioFileUtils::createReaderFindingFormat (env.engine, f, format);
        }

        juce::AudioBuffer<float> readAll (const juce::File& f)   { return env.readThroughEngine (f); }

        quellmark::testing::TestEngine env;
    };
}

TEST_F (AudioFileUtilsTests, CopiesWholeFilesAndSections)
{
    auto source = write ("source.wav", makeRamp (2, 44100));

    auto same = env.folder.getChildFile ("same.wav");
    EXPECT_EQ (AudioFileUtils::copySectionToNewFile (env.engine, open (source), source, same, { 0, 44100 }), 44100);
    EXPECT_TRUE (same.hasIdenticalContentTo (source));

    auto flac = env.folder.getChildFile ("copy.flac");
    EXPECT_EQ (AudioFileUtils::copySectionToNewFile (env.engine, open (source), source, flac, { 0, 44100 }), 44100);
    auto flacReader = open (flac);
    ASSERT_NE (flacReader, nullptr);
    EXPECT_EQ (flacReader->getFormatName(), "FLAC file");
    EXPECT_EQ (readAll (flac).getSample (1, 500), readAll (source).getSample (1, 500));

    auto part = env.folder.getChildFile ("part.wav");
    EXPECT_EQ (AudioFileUtils::copySectionToNewFile (env.engine, source, part, { 0.25, 0.5 }), 11025);
    const auto partData = readAll (part);
    ASSERT_EQ (partData.getNumSamples(), 11025);
    EXPECT_EQ (partData.getSample (0, 0), readAll (source).getSample (0, 11025));

    EXPECT_EQ (AudioFileUtils::copySectionToNewFile (env.engine, source, part, { 0.5, 0.5 }), -1);
    EXPECT_EQ (AudioFileUtils::copySectionToNewFile (env.engine, source, env.folder.getChildFile ("x.xyz"), { 0.0, 0.5 }), -1);
}

TEST_F (AudioFileUtilsTests, FindsAndTrimsSilence)
{
    juce::AudioBuffer<float> quiet (2, 10000);
    quiet.clear();
    quiet.setSample (1, 1000, 0.0025f);     // above twice -60 dB
    quiet.setSample (0, 3000, 0.0015f);     // below it
    quiet.setSample (0, 5000, -0.5f);

    for (auto [name, bits] : { std::pair { "quiet.qmkaudio", 32 }, { "quiet.wav", 24 } })
    {
        SCOPED_TRACE (name);
        auto f = write (name, quiet, bits);
        EXPECT_EQ (AudioFileUtils::findNonSilentRange (env.engine, f, -60.0f), juce::Range<juce::int64> (1000, 5000));
    }

    juce::AudioBuffer<float> silence (1, 1000);
    silence.clear();
    auto silent = write ("silent.wav", silence);
    EXPECT_TRUE (AudioFileUtils::findNonSilentRange (env.engine, silent, -60.0f).isEmpty());
    EXPECT_TRUE (AudioFileUtils::trimSilence (env.engine, silent, -60.0f).isEmpty());
    EXPECT_EQ (open (silent)->lengthInSamples, 1000);

    auto trimmed = write ("trim.wav", quiet, 24);
    EXPECT_EQ (AudioFileUtils::trimSilence (env.engine, trimmed, -60.0f), juce::Range<juce::int64> (1000, 5000));
    const auto kept = readAll (trimmed);
    ASSERT_EQ (kept.getNumSamples(), 4000);
    EXPECT_NEAR (kept.getSample (1, 0), 0.0025f, 1.0e-6f);
}

TEST_F (AudioFileUtilsTests, ReversesInBlocksFromTheEnd)
{
    std::atomic<float> progress { 0.0f };
    auto source = write ("forward.wav", makeRamp (2, 100000));
    auto backward = env.folder.getChildFile ("backward.wav");

    ASSERT_TRUE (AudioFileUtils::reverse (env.engine, source, backward, progress, nullptr, true));
    EXPECT_EQ (progress.load(), 1.0f);

    const auto in = readAll (source);
    const auto out = readAll (backward);
    ASSERT_EQ (out.getNumSamples(), 100000);

    for (int i : { 0, 1, 34463, 34464, 65535, 99999 })
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, 99999 - i)) << "frame " << i;

    const std::pair<const char*, int> depths[] = { { "eight.wav", 8 }, { "sixteen.wav", 16 }, { "twentyfour.wav", 24 },
                                                   { "vorbis.ogg", 16 } };
    const int expected[] = { 16, 16, 24, 16 };

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (depths[i].first);
        auto f = write (depths[i].first, makeRamp (1, 2000), depths[i].second);
        auto dest = env.folder.getChildFile (juce::String ("rev_") + depths[i].first).withFileExtension ("wav");

        for (bool convert : { true, false })
        {
            ASSERT_TRUE (AudioFileUtils::reverse (env.engine, f, dest, progress, nullptr, convert));
            auto reader = open (dest);
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->getFormatName(), "WAV file");
            EXPECT_EQ ((int) reader->bitsPerSample, expected[i]);
        }
    }

    EXPECT_FALSE (AudioFileUtils::reverse (env.engine, env.folder.getChildFile ("missing.wav"), backward, progress, nullptr, true));
}

TEST_F (AudioFileUtilsTests, ReversingAnIntegerFileIsSampleExact)
{
    // Two blocks, stereo, every value of the depth's range in use.
    constexpr int numFrames = 100000;

    for (int bits : { 16, 24 })
    {
        SCOPED_TRACE (bits);
        const auto range = 1 << bits;
        const auto shift = 32 - bits;

        // Integer samples as JUCE passes them, left-justified in 32 bits.
        juce::HeapBlock<int> data (2 * numFrames);
        const int* channels[] = { data.get(), data.get() + numFrames, nullptr };

        for (int i = 0; i < numFrames; ++i)
        {
            data[i] = (int) (((juce::int64) i * 7919 % range) - range / 2) * (1 << shift);
            data[numFrames + i] = (int) ((range / 2 - 1) - ((juce::int64) i * 104729 % range)) * (1 << shift);
        }

        auto source = env.folder.getChildFile ("exact" + juce::String (bits) + ".wav");
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
                source.createOutputStream().release(), 44100.0, 2, bits, {}, 0));
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->write (channels, numFrames));
        }

        auto backward = env.folder.getChildFile ("exact" + juce::String (bits) + "_reversed.wav");
        std::atomic<float> progress { 0.0f };
        ASSERT_TRUE (AudioFileUtils::reverse (env.engine, source, backward, progress, nullptr, true));

        auto reader = open (backward);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->bitsPerSample, bits);
        ASSERT_EQ (reader->lengthInSamples, numFrames);

        juce::HeapBlock<int> out (2 * numFrames);
        int* outChannels[] = { out.get(), out.get() + numFrames };
        ASSERT_TRUE (reader->read (outChannels, 2, 0, numFrames, false));

        int mismatches = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numFrames; ++i)
                if (outChannels[ch][i] != channels[ch][numFrames - 1 - i] && ++mismatches <= 3)
                    ADD_FAILURE() << "channel " << ch << " frame " << i << ": " << outChannels[ch][i]
                                  << " instead of " << channels[ch][numFrames - 1 - i];

        EXPECT_EQ (mismatches, 0);
    }
}

TEST_F (AudioFileUtilsTests, PatchesTheBroadcastWaveTimeReference)
{
    juce::StringPairArray metadata;
    AudioFileUtils::addBWAVStartToMetadata (metadata, 1000);
    EXPECT_EQ (metadata[juce::WavAudioFormat::bwavOriginator], "quellmark");

    auto withBext = write ("bwav.wav", makeRamp (1, 100), 16, metadata);
    auto plain = write ("plain.wav", makeRamp (1, 100));

    juce::MemoryBlock before, after, plainBefore, plainAfter;
    withBext.loadFileAsData (before);
    plain.loadFileAsData (plainBefore);

    const juce::int64 reference = 0x123456789aLL;
    AudioFileUtils::setBWAVStartTime (withBext, reference);
    AudioFileUtils::setBWAVStartTime (plain, reference);

    withBext.loadFileAsData (after);
    plain.loadFileAsData (plainAfter);
    EXPECT_EQ (plainBefore, plainAfter);
    ASSERT_EQ (before.getSize(), after.getSize());

    int changed = 0;

    for (size_t i = 0; i < before.getSize(); ++i)
        if (before[i] != after[i])
            ++changed;

    EXPECT_GT (changed, 0);
    EXPECT_LE (changed, 8);
    EXPECT_EQ (open (withBext)->metadataValues[juce::WavAudioFormat::bwavTimeReference], juce::String (reference));
}

//==============================================================================
namespace
{
    std::unique_ptr<juce::AudioFormatReader> openAnyFormat (const juce::File& f)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::make_unique<juce::FileInputStream> (f)));
    }

    // An output whose writes all fail.
    struct RefusingOutputStream  : public juce::OutputStream
    {
        void flush() override                               {}
        bool setPosition (juce::int64) override             { return false; }
        juce::int64 getPosition() override                  { return 0; }
        bool write (const void*, size_t) override           { return false; }
    };

    int countTemporaryFiles()
    {
        return (int) juce::File::getSpecialLocation (juce::File::tempDirectory).findChildFiles (juce::File::findFiles, false, "temp_*").size();
    }
}

TEST_F (AudioFileUtilsTests, FlacEntriesComeBackWithTheSameAudioAndDepth)
{
    const auto source = env.writeAudioFile ("drums.wav", makeRamp (2, 30000), 24, 48000.0).getFile();
    auto sourceReader = open (source);
    ASSERT_NE (sourceReader, nullptr);

    juce::MemoryOutputStream archive;
    archive.writeString ("index");
    const auto entryStart = (size_t) archive.getPosition();
    juce::StringPairArray metadata;
    metadata.set ("comment", "kick and snare");
    ASSERT_TRUE (AudioFileUtils::writeFlacToStream (sourceReader.get(), archive, metadata));
    EXPECT_EQ (juce::String (static_cast<const char*> (archive.getData())), "index");

    juce::MemoryInputStream entry (static_cast<const char*> (archive.getData()) + entryStart,
                                   archive.getDataSize() - entryStart, false);
    const auto extracted = env.folder.getChildFile ("out").getChildFile ("drums.wav");
    ASSERT_TRUE (AudioFileUtils::readFromFormat<juce::FlacAudioFormat> (env.engine, entry, extracted));

    auto reader = openAnyFormat (extracted);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "WAV file");
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);

    const auto original = readAll (source), decoded = readAll (extracted);
    ASSERT_EQ (decoded.getNumSamples(), original.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < original.getNumSamples(); i += 97)
            ASSERT_EQ (decoded.getSample (ch, i), original.getSample (ch, i)) << ch << " " << i;
}

TEST_F (AudioFileUtilsTests, OggEntriesTakeTheFormatOfTheirNameOrWav)
{
    const auto ogg = env.writeAudioFile ("loop.ogg", makeRamp (2, 20000), 16).getFile();
    juce::MemoryBlock data;
    ASSERT_TRUE (ogg.loadFileAsData (data));

    const std::pair<const char*, const char*> cases[] = { { "loop.aif", "AIFF file" }, { "take.xyz", "WAV file" } };

    for (auto [name, formatName] : cases)
    {
        juce::MemoryInputStream entry (data, false);
        const auto extracted = env.folder.getChildFile (name);
        ASSERT_TRUE (AudioFileUtils::readFromFormat<juce::OggVorbisAudioFormat> (env.engine, entry, extracted)) << name;

        auto reader = openAnyFormat (extracted);
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->getFormatName(), formatName);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_EQ (reader->lengthInSamples, 20000);
    }
}

TEST_F (AudioFileUtilsTests, ArchiveAudioCodingFailsWithoutLeavingAnything)
{
    juce::MemoryInputStream notFlac ("RIFF this is no audio at all", 28, false);
    const auto dest = env.folder.getChildFile ("bad.wav");
    EXPECT_FALSE (AudioFileUtils::readFromFormat<juce::FlacAudioFormat> (env.engine, notFlac, dest));
    EXPECT_FALSE (dest.exists());

    const auto tempFilesBefore = countTemporaryFiles();
    juce::MemoryOutputStream out;
    EXPECT_FALSE (AudioFileUtils::writeFlacToStream (nullptr, out, {}));

    auto eightBit = open (env.writeAudioFile ("eight.wav", makeRamp (1, 1000), 8).getFile());
    ASSERT_NE (eightBit, nullptr);
    EXPECT_FALSE (AudioFileUtils::writeFlacToStream (eightBit.get(), out, {}));
    EXPECT_EQ (out.getDataSize(), 0u);
    EXPECT_EQ (countTemporaryFiles(), tempFilesBefore);

    // An output that takes none of the encoded bytes is a failure, not a success.
    auto sixteenBit = open (env.writeAudioFile ("sixteen.wav", makeRamp (1, 1000), 16).getFile());
    RefusingOutputStream refusing;
    EXPECT_FALSE (AudioFileUtils::writeFlacToStream (sixteenBit.get(), refusing, {}));
    EXPECT_EQ (countTemporaryFiles(), tempFilesBefore);
}

#if JUCE_LINUX
 #include <csignal>
 #include <sys/resource.h>

TEST_F (AudioFileUtilsTests, ADecodeThatRunsOutOfSpaceLeavesNoPartFile)
{
    const auto source = env.writeAudioFile ("long.wav", makeRamp (2, 200000), 16).getFile();
    auto sourceReader = open (source);
    juce::MemoryOutputStream flac;
    ASSERT_TRUE (AudioFileUtils::writeFlacToStream (sourceReader.get(), flac, {}));

    // Files of this process may grow to 64 KB only, as on a nearly full disk.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = 65536;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    juce::MemoryInputStream entry (flac.getData(), flac.getDataSize(), false);
    const auto dest = env.folder.getChildFile ("long-out.wav");
    const bool ok = AudioFileUtils::readFromFormat<juce::FlacAudioFormat> (env.engine, entry, dest);

    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (ok);
    EXPECT_FALSE (dest.exists());
}
#endif

TEST_F (AudioFileUtilsTests, ArchiveEntryNamesStayInsideTheFolder)
{
    const auto folder = env.folder.getChildFile ("unpacked");

    EXPECT_EQ (AudioFileUtils::getArchiveEntryDestination (folder, "drums.wav"), folder.getChildFile ("drums.wav"));
    EXPECT_EQ (AudioFileUtils::getArchiveEntryDestination (folder, "Audio/drums.wav"), folder.getChildFile ("drums.wav"));

    for (auto* unsafe : { "", ".", "..", "Audio/..", "Audio/", "..\\..\\evil.wav", "a\\b.wav" })
        EXPECT_EQ (AudioFileUtils::getArchiveEntryDestination (folder, unsafe), juce::File()) << unsafe;
}
