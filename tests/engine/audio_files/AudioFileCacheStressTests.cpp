#include "engine/audio_files/AudioFileCache.h"

#include "engine/audio_files/AudioFileManager.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace quellmark::engine;

// Readers come and go on several threads while files are released, purged and mapped
// again by the cache's own threads; every read that succeeds must give the file's samples.
TEST (AudioFileCacheStress, ReadersReleasesAndPurgesOnManyThreads)
{
    constexpr int numFiles = 3, numFrames = 20000;
    constexpr float frameStep = 1.0f / 8388608.0f;     // one step of a 24-bit sample
    constexpr float channelOffset = 0.25f, fileOffset = 0.125f;

    quellmark::testing::TestEngine test ("cache-stress");
    auto& cache = test.engine.getAudioFileManager().getAudioFileCache();

    std::vector<AudioFile> files;

    for (int k = 0; k < numFiles; ++k)
    {
        auto signal = quellmark::testing::signals::ramp (2, numFrames, frameStep, channelOffset);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::add (signal.getWritePointer (c), (float) k * fileOffset, numFrames);

        files.push_back (test.writeAudioFile ("file" + juce::String (k) + ".wav", signal, 24));
    }

    // Each sample tells its file, channel and frame; the reference is what JUCE reads.
    std::vector<juce::AudioBuffer<float>> contents;

    for (auto& f : files)
        contents.push_back (quellmark::testing::readAudioFile (f.getFile()));

    std::atomic<int> wrongSamples { 0 }, goodReads { 0 }, workersLeft { 4 };
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;

    for (int w = 0; w < 4; ++w)
    {
        threads.emplace_back ([&, w]
        {
            juce::Random random (w + 1);
            juce::AudioBuffer<float> block (2, 256);
            const auto stereo = juce::AudioChannelSet::stereo();

            for (int i = 0; i < 300; ++i)
            {
                const int k = random.nextInt (numFiles);
                auto reader = cache.createReader (files[(size_t) k]);

                if (reader == nullptr)
                {
                    ++wrongSamples;
                    continue;
                }

                const auto start = (juce::int64) random.nextInt (numFrames - block.getNumSamples());
                reader->setReadPosition (start);

                if (reader->readSamples (block.getNumSamples(), block, stereo, 0, stereo, 2))
                {
                    ++goodReads;

                    for (int c = 0; c < 2; ++c)
                        for (int s = 0; s < block.getNumSamples(); ++s)
                            if (block.getSample (c, s) != contents[(size_t) k].getSample (c, (int) start + s))
                                ++wrongSamples;
                }
            }

            --workersLeft;
        });
    }

    threads.emplace_back ([&]
    {
        juce::Random random (99);

        while (! stop)
        {
            const auto& file = files[(size_t) random.nextInt (numFiles)];

            switch (random.nextInt (4))
            {
                case 0:  cache.releaseFile (file); break;
                case 1:  cache.releaseAllFiles(); break;
                case 2:  cache.clearOpenFailedFlag (file); break;
                default: juce::ignoreUnused (cache.isFileMapped (file), cache.getNumCachedFiles()); break;
            }

            std::this_thread::yield();
        }
    });

    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&]
    {
        cache.purgeOldFiles();
        return workersLeft == 0;
    }, 60000));

    stop = true;

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (wrongSamples.load(), 0);
    EXPECT_GT (goodReads.load(), 0);
}
