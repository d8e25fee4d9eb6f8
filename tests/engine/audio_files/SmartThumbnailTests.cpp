#include "engine/audio_files/SmartThumbnail.h"

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/QuellmarkThumbnailCache.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "tests/common/TestEngine.h"
#include "utilities/FileWatcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quellmark::engine;
using quellmark::testing::TestEngine;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    constexpr int numFrames = 44100;

    // Channel 0 holds +0.5 in its first half and -0.25 in its second; channel 1 is silent.
    juce::AudioBuffer<float> makeSteps (float first = 0.5f, float second = -0.25f)
    {
        juce::AudioBuffer<float> buffer (2, numFrames);
        buffer.clear();

        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (0, i, i < numFrames / 2 ? first : second);

        return buffer;
    }

    void setWriteTimeMs (const juce::File& f, juce::int64 ms)
    {
        timespec times[2];
        times[0].tv_sec = (time_t) (ms / 1000);
        times[0].tv_nsec = (long) (ms % 1000) * 1000000;
        times[1] = times[0];
        ASSERT_EQ (utimensat (AT_FDCWD, f.getFullPathName().toRawUTF8(), times, 0), 0);
    }

    // Draws every channel of its thumbnail, stacked, white on black.
    struct ThumbnailView  : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);

            if (thumbnail != nullptr)
            {
                g.setColour (juce::Colours::white);
                thumbnail->drawChannels (g, getLocalBounds(), 0.0, thumbnail->getTotalLength(), 1.0f);
            }
        }

        SmartThumbnail* thumbnail = nullptr;
    };

    struct SmartThumbnailTests  : public ::testing::Test
    {
        TestEngine test;
        AudioFileManager& manager = test.engine.getAudioFileManager();
        ThumbnailView view;

        void TearDown() override    { thumbnailGenerationEnabled = true; }

        std::unique_ptr<SmartThumbnail> makeThumbnail (const AudioFile& file, Edit* edit = nullptr)
        {
            auto t = std::make_unique<SmartThumbnail> (test.engine, file, view, edit);
            view.thumbnail = t.get();
            return t;
        }

        static bool hasData (const SmartThumbnail& t)
        {
            return t.getNumChannels() > 0 && t.isFullyLoaded();
        }

        static float levelOf (const SmartThumbnail& t, double start, double end, int channel)
        {
            float low = 0, high = 0;
            t.getApproximateMinMax (start, end, channel, low, high);
            return high;
        }

        juce::File thumbnailFileOf (const AudioFile& file, const juce::File& folder)
        {
            juce::AudioThumbnail probe (256, test.engine.getAudioFileFormatManager().getReadFormats(),
                                        manager.getAudioThumbnailCache());
            const auto key = AudioFileManager::getThumbnailKey (file.getHash(), AudioFileManager::getThumbnailKind (probe));
            return folder.getChildFile (QuellmarkThumbnailCache::getThumbnailFileName (key));
        }

        juce::File defaultFolder() const
        {
            return test.engine.getTemporaryFileManager().getTempDirectory().getChildFile ("thumbnails");
        }

        // Writes thumbnail data of the given signal into a file, as a cache file holds it.
        static void plantThumbnailData (const juce::File& target, const juce::AudioBuffer<float>& signal)
        {
            juce::AudioFormatManager formats;
            juce::AudioThumbnailCache cache (1);
            juce::AudioThumbnail thumb (256, formats, cache);
            thumb.reset (signal.getNumChannels(), 44100.0, signal.getNumSamples());
            thumb.addBlock (0, signal, 0, signal.getNumSamples());

            target.getParentDirectory().createDirectory();
            target.deleteFile();
            juce::FileOutputStream out (target);
            thumb.saveTo (out);
        }
    };
}

TEST_F (SmartThumbnailTests, LoadsTheLevelsOfAFileAndDrawsThem)
{
    const auto file = test.writeAudioFile ("steps.wav", makeSteps());
    auto thumb = makeThumbnail (file);

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return hasData (*thumb); }));
    EXPECT_EQ (thumb->getNumChannels(), 2);
    EXPECT_NEAR (thumb->getTotalLength(), 1.0, 0.01);
    EXPECT_NEAR (thumb->getProportionComplete(), 1.0, 0.01);

    float low = 0, high = 0;
    thumb->getApproximateMinMax (0.0, 0.45, 0, low, high);
    EXPECT_NEAR (low, 0.5f, 0.01f);
    EXPECT_NEAR (high, 0.5f, 0.01f);
    thumb->getApproximateMinMax (0.55, 0.9, 0, low, high);
    EXPECT_NEAR (low, -0.25f, 0.01f);
    EXPECT_NEAR (high, -0.25f, 0.01f);
    thumb->getApproximateMinMax (0.0, 1.0, 1, low, high);
    EXPECT_NEAR (low, 0.0f, 0.01f);
    EXPECT_NEAR (high, 0.0f, 0.01f);
    EXPECT_NEAR (thumb->getApproximatePeak(), 0.5f, 0.02f);

    // Each channel gets half the height, level 0 at its middle.
    view.setSize (200, 200);
    const auto image = view.createComponentSnapshot (view.getLocalBounds());

    auto litNear = [&image] (int x, int y)
    {
        for (int dy = -2; dy <= 2; ++dy)
            if (image.getPixelAt (x, y + dy).getBrightness() > 0.5f)
                return true;

        return false;
    };

    EXPECT_TRUE (litNear (40, 50 - 25));       // +0.5 in the first half of channel 0
    EXPECT_TRUE (litNear (160, 50 + 12));      // -0.25 in the second half
    EXPECT_FALSE (litNear (40, 50 + 25));
    EXPECT_FALSE (litNear (40, 150 - 25));     // channel 1 is silent
}

TEST_F (SmartThumbnailTests, DataIsStoredInAFileAndReadBackFromIt)
{
    const auto file = test.writeAudioFile ("stored.wav", makeSteps());
    const auto thumbFile = thumbnailFileOf (file, defaultFolder());

    {
        auto thumb = makeThumbnail (file);
        ASSERT_TRUE (runDispatchLoopUntil ([&] { return hasData (*thumb) && thumbFile.existsAsFile(); }));
    }

    EXPECT_GT (thumbFile.getSize(), 0);

    // With the memory emptied, a new thumbnail takes its data from the file rather than
    // reading the audio again: planted data shows through.
    plantThumbnailData (thumbFile, makeSteps (0.75f, 0.75f));
    manager.getAudioThumbnailCache().clear();

    auto thumb = makeThumbnail (file);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return hasData (*thumb); }));
    EXPECT_NEAR (levelOf (*thumb, 0.55, 0.9, 0), 0.75f, 0.01f);
}

TEST_F (SmartThumbnailTests, AFileOlderThanTheAudioIsThrownAwayAndComputedAgain)
{
    struct Case { juce::int64 thumbnailAgeMs; bool reused; };

    for (auto c : { Case { 50, true }, Case { 150, false } })
    {
        SCOPED_TRACE (c.thumbnailAgeMs);
        const auto file = test.writeAudioFile ("stale" + juce::String (c.thumbnailAgeMs) + ".wav", makeSteps());
        const auto thumbFile = thumbnailFileOf (file, defaultFolder());

        const auto audioTime = juce::Time::currentTimeMillis() - 10000;
        setWriteTimeMs (file.getFile(), audioTime);
        plantThumbnailData (thumbFile, makeSteps (0.75f, 0.75f));
        setWriteTimeMs (thumbFile, audioTime - c.thumbnailAgeMs);

        auto thumb = makeThumbnail (file);
        // A recomputed file is written anew, after the audio file.
        ASSERT_TRUE (runDispatchLoopUntil ([&]
        {
            return hasData (*thumb)
                && (c.reused || quellmark_utilities::FileWatcher::getLastWriteTime (thumbFile) >= audioTime);
        }));

        EXPECT_NEAR (levelOf (*thumb, 0.55, 0.9, 0), c.reused ? 0.75f : -0.25f, 0.01f);
    }
}

TEST_F (SmartThumbnailTests, AThumbnailOfAnEditKeepsItsDataInTheEditsFolder)
{
    const auto file = test.writeAudioFile ("edit.wav", makeSteps());
    auto edit = test.createEdit();

    const auto thumbFile = thumbnailFileOf (file, edit->getTempDirectory (false));
    auto thumb = makeThumbnail (file, edit.get());

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return hasData (*thumb) && thumbFile.existsAsFile(); }));
    EXPECT_FALSE (thumbnailFileOf (file, defaultFolder()).exists());
    thumb.reset();
}

TEST_F (SmartThumbnailTests, AFileThatCannotBeReplacedIsLeftAlone)
{
    const auto file = test.writeAudioFile ("blocked.wav", makeSteps());
    const auto thumbFile = thumbnailFileOf (file, defaultFolder());

    // A non-empty folder where the file should go can't be deleted.
    ASSERT_TRUE (thumbFile.getChildFile ("keep").create().wasOk());

    {
        auto thumb = makeThumbnail (file);
        ASSERT_TRUE (runDispatchLoopUntil ([&] { return hasData (*thumb); }));
    }

    EXPECT_TRUE (thumbFile.isDirectory());
    EXPECT_TRUE (thumbFile.getChildFile ("keep").existsAsFile());
}

TEST_F (SmartThumbnailTests, FollowsChangesOfTheFileAndOfWhichFileItShows)
{
    const auto file = test.writeAudioFile ("changing.wav", makeSteps());
    auto thumb = makeThumbnail (file);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return hasData (*thumb); }));

    manager.releaseFile (file);
    test.writeAudioFile ("changing.wav", makeSteps (-0.5f, 0.25f));
    setWriteTimeMs (file.getFile(), juce::Time::currentTimeMillis() + 5000);
    manager.checkFileForChanges (file);

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return hasData (*thumb) && levelOf (*thumb, 0.55, 0.9, 0) > 0.1f; }));
    EXPECT_NEAR (levelOf (*thumb, 0.0, 0.45, 0), -0.5f, 0.01f);

    const auto other = test.writeAudioFile ("other.wav", makeSteps (0.125f, 0.125f));
    thumb->setNewFile (other);
    EXPECT_EQ (thumb->getAudioFile().getHash(), other.getHash());
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return hasData (*thumb) && levelOf (*thumb, 0.0, 1.0, 0) < 0.2f; }));
    EXPECT_NEAR (levelOf (*thumb, 0.0, 1.0, 0), 0.125f, 0.01f);
}

TEST_F (SmartThumbnailTests, WaitsForAMissingFileAndWhileGenerationIsOff)
{
    const AudioFile missing (test.engine, test.folder.getChildFile ("later.wav"));
    auto thumb = makeThumbnail (missing);
    quellmark::testing::runDispatchLoopFor (300);
    EXPECT_EQ (thumb->getNumChannels(), 0);

    test.writeAudioFile ("later.wav", makeSteps());
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return hasData (*thumb); }));

    // Switched off (a minimised window), a thumbnail that must reload keeps waiting.
    thumbnailGenerationEnabled = false;
    const auto file = test.writeAudioFile ("hidden.wav", makeSteps());
    thumb->setNewFile (file);
    quellmark::testing::runDispatchLoopFor (500);
    EXPECT_EQ (thumb->getNumChannels(), 0);

    thumbnailGenerationEnabled = true;
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return hasData (*thumb); }));
    EXPECT_NEAR (levelOf (*thumb, 0.0, 0.45, 0), 0.5f, 0.01f);
}

TEST (QuellmarkThumbnailCacheTests, FileNamesAreTheKeyInLowerCaseHex)
{
    EXPECT_EQ (QuellmarkThumbnailCache::getThumbnailFileName (0xabc), "thumbnail_abc.thumb");
    EXPECT_EQ (QuellmarkThumbnailCache::getThumbnailFileName (-1), "thumbnail_ffffffffffffffff.thumb");
}
