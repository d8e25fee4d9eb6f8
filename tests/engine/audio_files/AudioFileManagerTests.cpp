#include "engine/audio_files/AudioFileManager.h"

#include "engine/audio_files/AudioFileCache.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/QuellmarkThumbnailCache.h"
#include "tests/common/TestEngine.h"
#include "tests/utilities/FileTimeTestHelpers.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;
using quellmark::testing::TestEngine;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    struct AudioFileManagerTests  : public ::testing::Test
    {
        TestEngine test;
        AudioFileManager& manager = test.engine.getAudioFileManager();

        static constexpr juce::uint64 thumbnailKind = 0x1234;

        // Rewrites a file with new content and moves its modification time on, as a
        // writer does: the readers let go of it first.
        AudioFile rewrite (const AudioFile& file, int numFrames)
        {
            manager.releaseFile (file);
            const auto before = file.getFile().getLastModificationTime();
            test.writeAudioFile (file.getFile().getFileName(), quellmark::testing::signals::pattern (1, numFrames));
            file.getFile().setLastModificationTime (before + juce::RelativeTime::seconds (10));
            return file;
        }

        // Puts data for the file into the thumbnail cache's memory, under the key of
        // a registered thumbnail kind.
        void storeThumbnail (const AudioFile& file)
        {
            manager.addThumbnailKind (thumbnailKind);
            juce::AudioThumbnail thumb (256, test.engine.getAudioFileFormatManager().getReadFormats(),
                                        manager.getAudioThumbnailCache());
            manager.getAudioThumbnailCache().storeThumb (thumb, AudioFileManager::getThumbnailKey (file.getHash(), thumbnailKind));
        }

        // Only the memory counts: the files that the cache also keeps are dropped first.
        bool hasThumbnail (const AudioFile& file)
        {
            manager.getThumbnailCache().getDefaultThumbnailFolder().deleteRecursively();
            juce::AudioThumbnail thumb (256, test.engine.getAudioFileFormatManager().getReadFormats(),
                                        manager.getAudioThumbnailCache());
            return manager.getAudioThumbnailCache().loadThumb (thumb, AudioFileManager::getThumbnailKey (file.getHash(), thumbnailKind));
        }
    };
}

TEST_F (AudioFileManagerTests, InformationIsReadOnceAndKeptUntilTheFileChanges)
{
    auto file = test.writeAudioFile ("info.wav", quellmark::testing::signals::pattern (2, 1000), 24, 48000.0);
    const auto written = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (60);
    file.getFile().setLastModificationTime (written);

    const auto info = manager.getInfo (file);
    EXPECT_TRUE (info.wasRead);
    EXPECT_EQ (info.sampleRate, 48000.0);
    EXPECT_EQ (info.lengthInSamples, 1000);
    EXPECT_EQ (info.numChannels, 2);
    EXPECT_EQ (info.bitsPerSample, 24);
    EXPECT_FALSE (info.needsCachedProxy);
    EXPECT_EQ (info.fileModificationTime.toMilliseconds() / 1000, written.toMilliseconds() / 1000);

    // Rewritten without moving the modification time: not noticed.
    test.writeAudioFile ("info.wav", quellmark::testing::signals::pattern (1, 500));
    file.getFile().setLastModificationTime (written);
    manager.checkFileForChanges (file);
    EXPECT_EQ (manager.getInfo (file).lengthInSamples, 1000);

    file.getFile().setLastModificationTime (written + juce::RelativeTime::seconds (2));
    manager.checkFileForChanges (file);
    EXPECT_EQ (manager.getInfo (file).lengthInSamples, 500);
    EXPECT_EQ (manager.getInfo (file).numChannels, 1);

    // Two writes within one second are told apart.
    quellmark::testing::waitUntilTheClockPasses (file.getFile());
    test.writeAudioFile ("info.wav", quellmark::testing::signals::pattern (1, 700));
    manager.checkFileForChanges (file);
    EXPECT_EQ (manager.getInfo (file).lengthInSamples, 700);
    quellmark::testing::waitUntilTheClockPasses (file.getFile());
    test.writeAudioFile ("info.wav", quellmark::testing::signals::pattern (1, 800));
    manager.checkFileForChanges (file);
    EXPECT_EQ (manager.getInfo (file).lengthInSamples, 800);
}

TEST_F (AudioFileManagerTests, UnreadableAndMissingFilesAreReadAgainOnEveryCheck)
{
    AudioFile file (test.engine, test.folder.getChildFile ("later.wav"));
    EXPECT_FALSE (manager.getInfo (file).wasRead);
    EXPECT_EQ (manager.getInfo (AudioFile (test.engine)).hash, 0);

    test.writeAudioFile ("later.wav", quellmark::testing::signals::pattern (1, 300));
    manager.checkFileForChanges (file);
    EXPECT_EQ (manager.getInfo (file).lengthInSamples, 300);

    file.getFile().deleteFile();
    manager.checkFileForChanges (file);
    const auto gone = manager.getInfo (file);
    EXPECT_FALSE (gone.wasRead);
    EXPECT_EQ (gone.fileModificationTime.toMilliseconds(), 0);
}

TEST_F (AudioFileManagerTests, AChangedFileIsReleasedSoReadersSeeTheNewContent)
{
    auto file = test.writeAudioFile ("changing.wav", quellmark::testing::signals::pattern (1, 2000));
    manager.getInfo (file);

    auto& cache = manager.getAudioFileCache();
    auto reader = cache.createReader (file);
    const auto mono = juce::AudioChannelSet::canonicalChannelSet (1);
    juce::AudioBuffer<float> out (1, 100);
    EXPECT_TRUE (reader->readSamples (100, out, mono, 0, mono, -1));

    // New content: a different signal shifted by 300 frames.
    juce::AudioBuffer<float> shifted (1, 2000);
    const auto original = quellmark::testing::signals::pattern (1, 2300);
    shifted.copyFrom (0, 0, original, 0, 300, 2000);
    manager.releaseFile (file);
    const auto before = file.getFile().getLastModificationTime();
    test.writeAudioFile ("changing.wav", shifted);
    file.getFile().setLastModificationTime (before + juce::RelativeTime::seconds (10));

    storeThumbnail (file);
    EXPECT_TRUE (hasThumbnail (file));

    manager.checkFileForChanges (file);
    EXPECT_FALSE (hasThumbnail (file));

    const auto expected = quellmark::testing::readAudioFile (file.getFile());
    reader->setReadPosition (0);
    EXPECT_TRUE (reader->readSamples (100, out, mono, 0, mono, -1));

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (out.getSample (0, i), expected.getSample (0, i));
}

TEST_F (AudioFileManagerTests, QueuedChecksRunOnTheMessageThread)
{
    auto a = test.writeAudioFile ("a.wav", quellmark::testing::signals::pattern (1, 100));
    auto b = test.writeAudioFile ("b.wav", quellmark::testing::signals::pattern (1, 100));
    manager.getInfo (a);
    manager.getInfo (b);
    rewrite (a, 200);
    rewrite (b, 300);

    for (int i = 0; i < 3; ++i)
        manager.checkFileForChangesAsync (a);

    manager.checkFileForChangesAsync (b);
    EXPECT_EQ (manager.getInfo (a).lengthInSamples, 100);

    EXPECT_TRUE (runDispatchLoopUntil ([&] { return manager.getInfo (a).lengthInSamples == 200
                                                    && manager.getInfo (b).lengthInSamples == 300; }));
}

TEST_F (AudioFileManagerTests, ListenersHearOnlyAboutKnownFiles)
{
    auto unknown = test.writeAudioFile ("unknown.wav", quellmark::testing::signals::pattern (1, 100));
    storeThumbnail (unknown);
    rewrite (unknown, 200);

    manager.checkFileForChanges (unknown);
    manager.forceFileUpdate (unknown);
    manager.checkAllFilesForChanges();
    EXPECT_TRUE (hasThumbnail (unknown));

    // A known file is treated as changed on request even when nothing moved on disk.
    manager.getInfo (unknown);
    manager.forceFileUpdate (unknown);
    EXPECT_FALSE (hasThumbnail (unknown));

    storeThumbnail (unknown);
    rewrite (unknown, 400);
    manager.checkAllFilesForChanges();
    EXPECT_FALSE (hasThumbnail (unknown));
    EXPECT_EQ (manager.getInfo (unknown).lengthInSamples, 400);
}

TEST_F (AudioFileManagerTests, ThumbnailKeysMixTheFileAndTheThumbnailKind)
{
    // FNV-1a of the eight little-endian bytes of kind 0.
    juce::uint64 t = 0xcbf29ce484222325ull;

    for (int i = 0; i < 8; ++i)
        t = (t ^ 0) * 0x100000001b3ull;

    EXPECT_EQ ((juce::uint64) AudioFileManager::getThumbnailKey (0, 0), 0x9e3779b9ull + t);
    EXPECT_NE (AudioFileManager::getThumbnailKey (1, 0), AudioFileManager::getThumbnailKey (1, 1));
    EXPECT_NE (AudioFileManager::getThumbnailKey (1, 0), AudioFileManager::getThumbnailKey (2, 0));
}
