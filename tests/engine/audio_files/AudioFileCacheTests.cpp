#include "engine/audio_files/AudioFileCache.h"

#include "engine/audio_files/AudioFileManager.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;
using quellmark::testing::TestEngine;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    struct AudioFileCacheTests  : public ::testing::Test
    {
        TestEngine test;
        AudioFileCache& cache = test.engine.getAudioFileManager().getAudioFileCache();

        // Reads in blocks, as playback does, into a buffer of the given channel count.
        juce::AudioBuffer<float> readAll (AudioFileCache::Reader& reader, int numFrames, int bufferChannels,
                                          const juce::AudioChannelSet& source, bool& allOk, int blockSize = 512)
        {
            juce::AudioBuffer<float> out (bufferChannels, numFrames);
            const auto layout = juce::AudioChannelSet::canonicalChannelSet (bufferChannels);
            allOk = true;

            for (int start = 0; start < numFrames; start += blockSize)
            {
                const auto num = juce::jmin (blockSize, numFrames - start);
                allOk = reader.readSamples (num, out, layout, start, source, -1) && allOk;
            }

            return out;
        }

        static void expectChannelEquals (const juce::AudioBuffer<float>& actual, int actualChannel,
                                         const juce::AudioBuffer<float>& expected, int expectedChannel,
                                         int actualStart = 0, int expectedStart = 0, int num = -1)
        {
            if (num < 0)
                num = expected.getNumSamples() - expectedStart;

            for (int i = 0; i < num; ++i)
                ASSERT_EQ (actual.getSample (actualChannel, actualStart + i),
                           expected.getSample (expectedChannel, expectedStart + i)) << "frame " << i;
        }

        static bool isSilent (const juce::AudioBuffer<float>& b, int start, int num)
        {
            for (int c = 0; c < b.getNumChannels(); ++c)
                if (b.findMinMax (c, start, num) != juce::Range<float>())
                    return false;

            return true;
        }
    };
}

TEST_F (AudioFileCacheTests, ReadingThroughTheCacheEqualsTheFile)
{
    struct Case { const char* name; int bits; };

    for (auto c : { Case { "int16.wav", 16 }, Case { "int24.wav", 24 }, Case { "float.wav", 32 } })
    {
        SCOPED_TRACE (c.name);
        auto file = test.writeAudioFile (c.name, quellmark::testing::signals::pattern (2, 5000), c.bits);
        const auto expected = quellmark::testing::readAudioFile (file.getFile());

        auto reader = cache.createReader (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getNumChannels(), 2);
        EXPECT_EQ (reader->getLengthInSamples(), 5000);
        EXPECT_EQ (reader->getSampleRate(), 44100.0);
        EXPECT_EQ (reader->getFallbackReader(), nullptr);

        bool ok = false;
        const auto out = readAll (*reader, 5000, 2, juce::AudioChannelSet::stereo(), ok, 300);
        EXPECT_TRUE (ok);
        expectChannelEquals (out, 0, expected, 0);
        expectChannelEquals (out, 1, expected, 1);
        EXPECT_EQ (reader->getReadPosition(), 5000);
    }
}

TEST_F (AudioFileCacheTests, ChannelsAreMappedToTheBuffer)
{
    auto stereoFile = test.writeAudioFile ("stereo.wav", quellmark::testing::signals::pattern (2, 1000));
    auto monoFile = test.writeAudioFile ("mono.wav", quellmark::testing::signals::pattern (1, 1000));
    const auto stereo = quellmark::testing::readAudioFile (stereoFile.getFile());
    const auto mono = quellmark::testing::readAudioFile (monoFile.getFile());

    struct Case
    {
        const char* what;
        AudioFile file;
        int bufferChannels;
        juce::AudioChannelSet source;
        const juce::AudioBuffer<float>& expected;
        std::vector<int> expectedChannels;   // the file's channel in each buffer channel
    };

    juce::AudioChannelSet leftOnly, rightOnly;
    leftOnly.addChannel (juce::AudioChannelSet::left);
    rightOnly.addChannel (juce::AudioChannelSet::right);

    const Case cases[] =
    {
        { "stereo, right only, into mono", stereoFile, 1, rightOnly, stereo, { 1 } },
        { "stereo, left only, into stereo", stereoFile, 2, leftOnly, stereo, { 0, 0 } },
        { "stereo, right only, into stereo", stereoFile, 2, rightOnly, stereo, { 1, 1 } },
        { "mono into stereo", monoFile, 2, juce::AudioChannelSet::stereo(), mono, { 0, 0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto reader = cache.createReader (c.file);
        ASSERT_NE (reader, nullptr);

        bool ok = false;
        const auto out = readAll (*reader, 1000, c.bufferChannels, c.source, ok);
        EXPECT_TRUE (ok);

        for (int ch = 0; ch < c.bufferChannels; ++ch)
            expectChannelEquals (out, ch, c.expected, c.expectedChannels[(size_t) ch]);
    }
}

TEST_F (AudioFileCacheTests, ChannelsFollowTheirTypesWhenTheBehaviourDescribesTheDevices)
{
    test.behaviour.multichannel = true;
    auto file = test.writeAudioFile ("stereo.wav", quellmark::testing::signals::pattern (2, 1000));
    const auto expected = quellmark::testing::readAudioFile (file.getFile());
    auto reader = cache.createReader (file);

    // A buffer of right and centre channels gets the file's right channel first and
    // silence for the centre, which the file lacks.
    juce::AudioChannelSet layout;
    layout.addChannel (juce::AudioChannelSet::right);
    layout.addChannel (juce::AudioChannelSet::centre);

    juce::AudioBuffer<float> out (2, 1000);
    out.clear();
    out.setSample (1, 10, 1.0f);
    EXPECT_TRUE (reader->readSamples (1000, out, layout, 0, juce::AudioChannelSet::stereo(), -1));

    expectChannelEquals (out, 0, expected, 1);
    EXPECT_EQ (out.findMinMax (1, 0, 1000), juce::Range<float>());
}

TEST_F (AudioFileCacheTests, ReadsBeforeTheStartAndBeyondTheEndGiveSilence)
{
    auto file = test.writeAudioFile ("short.wav", quellmark::testing::signals::pattern (2, 1000));
    const auto expected = quellmark::testing::readAudioFile (file.getFile());
    auto reader = cache.createReader (file);
    juce::AudioBuffer<float> out (2, 300);
    const auto stereo = juce::AudioChannelSet::stereo();

    reader->setReadPosition (-100);
    EXPECT_TRUE (reader->readSamples (300, out, stereo, 0, stereo, -1));
    EXPECT_TRUE (isSilent (out, 0, 100));
    expectChannelEquals (out, 0, expected, 0, 100, 0, 200);
    EXPECT_EQ (reader->getReadPosition(), 200);

    reader->setReadPosition (900);
    EXPECT_TRUE (reader->readSamples (300, out, stereo, 0, stereo, -1));
    expectChannelEquals (out, 1, expected, 1, 0, 900, 100);
    EXPECT_TRUE (isSilent (out, 100, 200));

    reader->setReadPosition (5000);
    EXPECT_TRUE (reader->readSamples (300, out, stereo, 0, stereo, 0));
    EXPECT_TRUE (isSilent (out, 0, 300));
    EXPECT_FALSE (cache.hasCacheMissed());
}

TEST_F (AudioFileCacheTests, LoopedReadsWrapAtTheLoopEnd)
{
    auto file = test.writeAudioFile ("loop.wav", quellmark::testing::signals::pattern (1, 3000));
    const auto expected = quellmark::testing::readAudioFile (file.getFile());
    auto reader = cache.createReader (file);
    juce::AudioBuffer<float> out (1, 300);
    const auto mono = juce::AudioChannelSet::canonicalChannelSet (1);

    reader->setReadPosition (1400);
    reader->setLoopRange (500, 1000);
    EXPECT_EQ (reader->getReadPosition(), 1400);

    EXPECT_TRUE (reader->readSamples (300, out, mono, 0, juce::AudioChannelSet::stereo(), -1));
    expectChannelEquals (out, 0, expected, 0, 0, 1400, 100);
    expectChannelEquals (out, 0, expected, 0, 100, 500, 200);
    EXPECT_EQ (reader->getReadPosition(), 700);

    for (auto [set, got] : { std::pair<juce::int64, juce::int64> { 2600, 1100 }, { 1400, 900 }, { -1, 1499 } })
    {
        reader->setReadPosition (set);
        EXPECT_EQ (reader->getReadPosition(), got) << "set " << set;
    }

    // A position left past the loop end, from before the loop was set, is taken into the loop.
    reader->setLoopRange (0, 0);
    reader->setReadPosition (2000);
    reader->setLoopRange (500, 1000);
    EXPECT_TRUE (reader->readSamples (300, out, mono, 0, juce::AudioChannelSet::stereo(), -1));
    expectChannelEquals (out, 0, expected, 0, 0, 1000, 300);
}

TEST_F (AudioFileCacheTests, AnUnmappedFileFailsAtOnceOrIsMappedOnTheCallingThread)
{
    cache.stopThreads();

    auto file = test.writeAudioFile ("unmapped.wav", quellmark::testing::signals::pattern (2, 1000));
    const auto expected = quellmark::testing::readAudioFile (file.getFile());
    auto reader = cache.createReader (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_FALSE (cache.isFileMapped (file));

    juce::AudioBuffer<float> out (2, 100);
    out.setSample (0, 5, 1.0f);
    const auto stereo = juce::AudioChannelSet::stereo();

    EXPECT_FALSE (reader->readSamples (100, out, stereo, 0, stereo, 0));
    EXPECT_TRUE (isSilent (out, 0, 100));
    EXPECT_TRUE (cache.hasCacheMissed());
    EXPECT_FALSE (cache.hasCacheMissed());

    EXPECT_FALSE (reader->readSamples (100, out, stereo, 0, stereo, 5));

    reader->setReadPosition (0);
    EXPECT_TRUE (reader->readSamples (100, out, stereo, 0, stereo, -1));
    expectChannelEquals (out, 0, expected, 0, 0, 0, 100);
    EXPECT_TRUE (cache.isFileMapped (file));
}

TEST_F (AudioFileCacheTests, TheMapperMapsNewFilesAndForgetsUnusedOnes)
{
    auto file = test.writeAudioFile ("background.wav", quellmark::testing::signals::pattern (2, 1000));
    auto reader = cache.createReader (file);

    EXPECT_TRUE (runDispatchLoopUntil ([&] { return cache.isFileMapped (file); }));
    EXPECT_EQ (cache.getNumCachedFiles(), 1);

    // A second reader of the same file shares its entry.
    auto second = cache.createReader (file);
    EXPECT_EQ (cache.getNumCachedFiles(), 1);

    reader = nullptr;
    second = nullptr;
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return cache.getNumCachedFiles() == 0; }));
}

TEST_F (AudioFileCacheTests, FilesThatCannotBeMappedAreDecodedAhead)
{
    auto file = test.writeAudioFile ("decoded.ogg", quellmark::testing::signals::pattern (2, 20000), 16);
    const auto expected = quellmark::testing::readAudioFile (file.getFile());

    auto reader = cache.createReader (file);
    ASSERT_NE (reader, nullptr);
    ASSERT_NE (reader->getFallbackReader(), nullptr);
    EXPECT_EQ (reader->getFallbackReader()->getFormatName(), "FallbackReader");
    EXPECT_EQ (reader->getNumChannels(), 2);
    EXPECT_TRUE (reader->isFloatingPoint());

    juce::AudioBuffer<float> out (2, 1000);
    const auto stereo = juce::AudioChannelSet::stereo();
    reader->setReadPosition (5000);
    EXPECT_TRUE (reader->readSamples (1000, out, stereo, 0, stereo, 5000));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR (out.getSample (c, i), expected.getSample (c, 5000 + i), 1.0e-6f);

    EXPECT_EQ (cache.createReader (AudioFile (test.engine, test.folder.getChildFile ("missing.ogg"))), nullptr);
}

TEST_F (AudioFileCacheTests, BadFilesGiveFailedReadsNotCrashes)
{
    const auto signal = quellmark::testing::signals::pattern (2, 4000);
    auto good = test.writeAudioFile ("whole.wav", signal);

    auto truncated = test.folder.getChildFile ("truncated.wav");
    juce::MemoryBlock data;
    good.getFile().loadFileAsData (data);
    truncated.replaceWithData (data.getData(), data.getSize() / 2);

    auto empty = test.folder.getChildFile ("empty.wav");
    empty.create();

    auto text = test.folder.getChildFile ("text.wav");
    text.replaceWithText ("this is not a wave file at all, just some words that go on for a while");

    auto header = test.folder.getChildFile ("header.aiff");
    header.replaceWithData (data.getData(), 64);

    const auto stereo = juce::AudioChannelSet::stereo();

    for (auto& f : { empty, text, header })
    {
        SCOPED_TRACE (f.getFileName().toStdString());
        auto reader = cache.createReader (AudioFile (test.engine, f));
        ASSERT_NE (reader, nullptr);

        juce::AudioBuffer<float> out (2, 256);
        out.setSample (0, 0, 1.0f);

        for (auto timeout : { -1, 0, 2 })
        {
            reader->setReadPosition (0);
            reader->readSamples (256, out, stereo, 0, stereo, timeout);
            EXPECT_TRUE (isSilent (out, 0, 256));
        }
    }

    // A truncated file plays what it holds and then silence, without waiting for data
    // that will never come.
    {
        const auto expected = quellmark::testing::readAudioFile (good.getFile());
        auto reader = cache.createReader (AudioFile (test.engine, truncated));
        ASSERT_NE (reader, nullptr);

        bool ok = false;
        const auto out = readAll (*reader, 4000, 2, stereo, ok);
        // Half the bytes hold somewhat less than half the frames, after the header.
        expectChannelEquals (out, 0, expected, 0, 0, 0, 1500);
        EXPECT_TRUE (isSilent (out, 2000, 2000));
    }

    auto garbage = test.folder.getChildFile ("garbage.ogg");
    garbage.replaceWithText ("OggS and then nothing that decodes");
    EXPECT_EQ (cache.createReader (AudioFile (test.engine, garbage)), nullptr);
}

TEST_F (AudioFileCacheTests, TheCacheSizeIsClampedAndStored)
{
    EXPECT_EQ (cache.getCacheSizeSamples(), AudioFileCache::defaultCacheSizeSamples);

    for (auto [set, got] : { std::pair<juce::int64, juce::int64> { 10000, 48000 }, { 5000000, 2880000 }, { 96000, 96000 } })
    {
        cache.setCacheSizeSamples (set);
        EXPECT_EQ (cache.getCacheSizeSamples(), got);
        EXPECT_EQ ((juce::int64) test.engine.getPropertyStorage().getSetting (SettingID::cacheSizeSamples, 0), got);
    }

    // The threads run again after a change: new files are still mapped.
    auto file = test.writeAudioFile ("after.wav", quellmark::testing::signals::pattern (1, 100));
    auto reader = cache.createReader (file);
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return cache.isFileMapped (file); }));
}

TEST_F (AudioFileCacheTests, AFileCutShortWhileMappedReadsSilenceAndIsMappedAgain)
{
    constexpr int numFrames = 400000, keptFrames = 1000;
    const auto stereo = juce::AudioChannelSet::stereo();

    auto writeAndMap = [&] (const juce::String& name)
    {
        auto file = test.writeAudioFile (name, quellmark::testing::signals::pattern (2, numFrames));
        auto reader = cache.createReader (file);
        juce::AudioBuffer<float> out (2, 256);
        EXPECT_TRUE (reader->readSamples (256, out, stereo, 0, stereo, -1));
        EXPECT_TRUE (cache.isFileMapped (file));
        return reader;
    };

    // Another program cuts the file to its header and first frames (the data is its last chunk).
    auto cut = [] (const juce::File& f)
    {
        juce::FileOutputStream out (f);
        ASSERT_TRUE (out.setPosition (f.getSize() - (numFrames - keptFrames) * 4));
        ASSERT_TRUE (out.truncate().wasOk());
    };

    // With the cache's threads stopped, a read runs into the pages the file no longer has:
    // it gets silence instead of ending the process.
    {
        auto reader = writeAndMap ("cut.wav");
        cache.stopThreads();
        cut (test.folder.getChildFile ("cut.wav"));

        juce::AudioBuffer<float> out (2, 512);
        out.setSample (0, 0, 1.0f);
        reader->setReadPosition (numFrames - 10000);
        reader->readSamples (512, out, stereo, 0, stereo, 0);
        EXPECT_TRUE (isSilent (out, 0, 512));

        cache.setCacheSizeSamples (AudioFileCache::defaultCacheSizeSamples + 1);  // restarts the threads
    }

    // With the threads running, the cache notices the shorter file and maps what is left of it.
    {
        auto reader = writeAndMap ("shrinks.wav");
        const auto expected = quellmark::testing::readAudioFile (test.folder.getChildFile ("shrinks.wav"));
        cut (test.folder.getChildFile ("shrinks.wav"));

        EXPECT_TRUE (runDispatchLoopUntil ([&] { return reader->getLengthInSamples() == keptFrames; }));

        juce::AudioBuffer<float> out (2, 1000);
        reader->setReadPosition (keptFrames - 500);
        EXPECT_TRUE (reader->readSamples (1000, out, stereo, 0, stereo, 5000));
        expectChannelEquals (out, 1, expected, 1, 0, keptFrames - 500, 500);
        EXPECT_TRUE (isSilent (out, 500, 500));
    }
}

TEST_F (AudioFileCacheTests, AReleasedFileIsReadAfreshEvenIfItFailedToMapWhileBeingRewritten)
{
    cache.stopThreads();

    auto file = test.writeAudioFile ("rewritten.wav", quellmark::testing::signals::pattern (1, 1000));
    auto reader = cache.createReader (file);
    const auto mono = juce::AudioChannelSet::canonicalChannelSet (1);
    juce::AudioBuffer<float> out (1, 100);
    ASSERT_TRUE (reader->readSamples (100, out, mono, 0, mono, -1));

    // A writer replaces the file; a read in between finds nothing to map.
    cache.releaseFile (file);
    ASSERT_TRUE (file.getFile().deleteFile());
    reader->setReadPosition (0);
    EXPECT_FALSE (reader->readSamples (100, out, mono, 0, mono, -1));

    juce::AudioBuffer<float> shifted (1, 1000);
    shifted.copyFrom (0, 0, quellmark::testing::signals::pattern (1, 1300), 0, 300, 1000);
    test.writeAudioFile ("rewritten.wav", shifted);
    cache.releaseFile (file);

    reader->setReadPosition (0);
    ASSERT_TRUE (reader->readSamples (100, out, mono, 0, mono, -1));
    expectChannelEquals (out, 0, quellmark::testing::readAudioFile (file.getFile()), 0, 0, 0, 100);
}
