#include "engine/audio_files/AudioProxyGenerator.h"

#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/utilities/BackgroundJobManager.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;
using quellmark::testing::TestEngine;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    // What the tests see of their jobs, kept outside the jobs, which the pool deletes.
    struct JobRecord
    {
        std::atomic<int> renders { 0 };
        std::atomic<bool> deleted { false };
        std::atomic<bool> rendering { false };
        std::atomic<bool> mayFinish { true };
    };

    // Writes a short WAV file in steps, waiting between steps until it may finish.
    struct TestJob  : public AudioProxyGenerator::GeneratorJob
    {
        TestJob (const AudioFile& proxyFile, JobRecord& r, bool succeed = true)
            : GeneratorJob (proxyFile), record (r), shouldSucceed (succeed) {}

        ~TestJob() override     { record.deleted = true; }

        bool render() override
        {
            ++record.renders;
            record.rendering = true;

            while (! record.mayFinish)
            {
                if (shouldExit())
                    return false;

                progress = 0.5f;
                juce::Thread::sleep (1);
            }

            juce::WavAudioFormat wav;
            auto stream = std::make_unique<juce::FileOutputStream> (proxy.getFile());
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
            stream.release();
            writer->writeFromAudioSampleBuffer (quellmark::testing::signals::pattern (1, 1000), 0, 1000);
            return shouldSucceed;
        }

        JobRecord& record;
        const bool shouldSucceed;
    };

    struct AudioProxyGeneratorTests  : public ::testing::Test
    {
        TestEngine test;
        AudioProxyGenerator& generator = test.engine.getAudioFileManager().getProxyGenerator();
        AudioFile proxy { test.engine, test.folder.getChildFile ("proxy_1234.wav") };

        bool waitForJobToEnd (JobRecord& record)
        {
            return runDispatchLoopUntil ([&] { return record.deleted && ! generator.hasJobFor (proxy); });
        }
    };
}

TEST_F (AudioProxyGeneratorTests, AJobRendersTheProxyAndItsInformationIsReadAgain)
{
    EXPECT_FALSE (test.engine.getAudioFileManager().getInfo (proxy).wasRead);
    EXPECT_EQ (generator.getJobProgress (proxy), 1.0f);

    JobRecord record;
    record.mayFinish = false;
    generator.beginJob (std::make_unique<TestJob> (proxy, record));

    EXPECT_TRUE (generator.hasJobFor (proxy));
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return generator.getJobProgress (proxy) == 0.5f; }));
    EXPECT_EQ (test.engine.getBackgroundJobManager().getNumJobs(), 1);

    record.mayFinish = true;
    EXPECT_TRUE (waitForJobToEnd (record));
    EXPECT_EQ (record.renders, 1);
    EXPECT_EQ (generator.getJobProgress (proxy), 1.0f);
    EXPECT_TRUE (proxy.getFile().existsAsFile());
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return proxy.getInfo().lengthInSamples == 1000; }));
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return test.engine.getBackgroundJobManager().getNumJobs() == 0; }));
}

TEST_F (AudioProxyGeneratorTests, AReadableProxyIsKeptAndABrokenOneIsMadeAgain)
{
    test.writeAudioFile (proxy.getFile().getFileName(), quellmark::testing::signals::pattern (1, 10));

    JobRecord kept;
    generator.beginJob (std::make_unique<TestJob> (proxy, kept));
    EXPECT_TRUE (kept.deleted);
    EXPECT_EQ (kept.renders, 0);
    EXPECT_FALSE (generator.hasJobFor (proxy));

    AudioFile broken (test.engine, test.folder.getChildFile ("proxy_broken.wav"));
    broken.getFile().replaceWithText ("not audio");

    JobRecord remade;
    proxy = broken;
    generator.beginJob (std::make_unique<TestJob> (broken, remade));
    EXPECT_TRUE (waitForJobToEnd (remade));
    EXPECT_EQ (remade.renders, 1);
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return broken.getInfo().lengthInSamples == 1000; }));
}

TEST_F (AudioProxyGeneratorTests, OneJobRunsPerProxyFile)
{
    JobRecord first, second;
    first.mayFinish = false;
    generator.beginJob (std::make_unique<TestJob> (proxy, first));
    generator.beginJob (std::make_unique<TestJob> (proxy, second));

    EXPECT_TRUE (second.deleted);
    EXPECT_EQ (second.renders, 0);

    first.mayFinish = true;
    EXPECT_TRUE (waitForJobToEnd (first));
    EXPECT_EQ (first.renders, 1);
}

TEST_F (AudioProxyGeneratorTests, AFailedRenderLeavesNoFile)
{
    JobRecord record;
    generator.beginJob (std::make_unique<TestJob> (proxy, record, false));
    EXPECT_TRUE (waitForJobToEnd (record));
    EXPECT_EQ (record.renders, 1);
    EXPECT_FALSE (proxy.getFile().exists());
}

TEST_F (AudioProxyGeneratorTests, DeletingAProxyStopsItsJobAndRemovesTheFile)
{
    JobRecord record;
    record.mayFinish = false;
    generator.beginJob (std::make_unique<TestJob> (proxy, record));
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return record.rendering.load(); }));

    generator.deleteProxy (proxy);
    EXPECT_FALSE (generator.hasJobFor (proxy));

    // The pool deletes a stopped job just after it lets the waiting caller go, so the
    // job may still be writing to the record; it must be gone before the record is.
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return record.deleted.load(); }));
    EXPECT_FALSE (proxy.getFile().exists());
}
