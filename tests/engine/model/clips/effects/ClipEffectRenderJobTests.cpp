#include "engine/model/clips/effects/AggregateJob.h"
#include "engine/model/clips/effects/AudioNodeRenderJob.h"
#include "engine/model/clips/effects/BlockBasedRenderJob.h"
#include "engine/playback/graph/AudioNode.h"
#include "engine/playback/graph/BlockRenderContext.h"
#include "engine/playback/graph/WaveAudioNode.h"
#include "tests/common/TestEngine.h"
#include "tests/engine/model/export/RenderJobTestHelpers.h"
#include "utilities/RealTimeThreadMarker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace quellmark::engine;
using quellmark::testing::TestEngine;

namespace
{
    /** Fills every block with a constant and records the stream time of each block. */
    struct ProbeNode  : public AudioNode
    {
        explicit ProbeNode (int channels)  : numChannels (channels) {}

        void getNodeProperties (NodeProperties& p) override
        {
            p.hasAudio = true;
            p.numberOfChannels = juce::jmax (p.numberOfChannels, numChannels);
        }

        void prepareNodeToPlay (const NodePlayInfo& info) override     { blockStarts.ensureStorageAllocated (1000); prepared = info.blockSizeSamples; }
        bool shouldStayInTree (bool, bool) override                     { return true; }
        void releaseNodeResources() override                            {}
        void visitTree (const std::function<void (AudioNode&)>& v) override    { v (*this); }
        bool isReady() override                                         { return true; }

        void renderReplacing (const BlockRenderContext& rc) override
        {
            blockStarts.add (rc.streamTime.getStart().inUnits());
            everyBlockInRealTimeSection = everyBlockInRealTimeSection && quellmark_utilities::RealTimeThreadMarker::isRealTimeThread();

            for (int ch = 0; ch < rc.destBuffer->getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (rc.destBuffer->getWritePointer (ch, rc.bufferStartSample), 0.25f, rc.bufferNumSamples);
        }

        void renderMixing (const BlockRenderContext& rc) override       { renderReplacing (rc); }

        const int numChannels;
        int prepared = 0;
        juce::Array<double> blockStarts;
        bool everyBlockInRealTimeSection = true;
    };

    /** Flips the polarity block by block; can be made to fail a read or a write. */
    struct InvertingJob  : public BlockBasedRenderJob
    {
        enum class Failure { none, read, write };

        InvertingJob (Engine& e, const AudioFile& dest, const AudioFile& src, double length, Failure f = Failure::none)
            : BlockBasedRenderJob (e, dest, src, 1024, length), failure (f)
        {
        }

        /** A reader whose reads always fail. */
        struct FailingReader  : public juce::AudioFormatReader
        {
            FailingReader()  : juce::AudioFormatReader (nullptr, "failing")
            {
                sampleRate = 44100.0;
                numChannels = 2;
                lengthInSamples = 100000;
                bitsPerSample = 16;
            }

            bool readSamples (int* const*, int, int, juce::int64, int) override     { return false; }
        };

        bool setUpRender() override
        {
            const bool ok = BlockBasedRenderJob::setUpRender();

            if (ok && failure == Failure::read)
                reader = std::make_unique<FailingReader>();

            return ok;
        }

        bool renderNextBlock() override
        {
            // The file stops taking samples after the first block.
            if (failure == Failure::write && position > 0)
                writer->closeForWriting();

            return processNextBlock ([] (juce::AudioBuffer<float>& b, int n) { b.applyGain (0, n, -1.0f); });
        }

        const Failure failure;
    };

    /** A step whose set-up or completion fails. */
    struct FailingStep  : public ClipEffect::ClipEffectRenderJob
    {
        FailingStep (Engine& e, const AudioFile& dest, const AudioFile& src, bool failSetUp)
            : ClipEffectRenderJob (e, dest, src, 1024), failsSetUp (failSetUp) {}

        bool setUpRender() override         { return ! failsSetUp; }
        bool renderNextBlock() override     { progress = 1.0f; return true; }
        bool completeRender() override      { return false; }

        const bool failsSetUp;
    };

    struct ClipEffectRenderJobTest  : public ::testing::Test
    {
        /** Runs a step the way the chain does; returns what completeRender said. */
        static bool runStep (ClipEffect::ClipEffectRenderJob& job)
        {
            if (! job.setUpRender())
                return false;

            for (int guard = 0; guard < 100000; ++guard)
                if (job.renderNextBlock())
                    return job.completeRender();

            return false;
        }

        std::optional<bool> run (RenderManager::Job::Ptr job)
        {
            return quellmark::testing::waitForRenderJob (job);
        }

        juce::Array<juce::File> temporaryFiles() const
        {
            return files.folder.findChildFiles (juce::File::findFiles, false, "temp_effect_*", juce::File::FollowSymlinks::no);
        }

        AudioFile fileNamed (const juce::String& name)     { return { files.engine, files.folder.getChildFile (name) }; }

        static void expectSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, float gain)
        {
            ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
            ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

            for (int ch = 0; ch < expected.getNumChannels(); ++ch)
                for (int i = 0; i < expected.getNumSamples(); ++i)
                    ASSERT_NEAR (actual.getSample (ch, i), gain * expected.getSample (ch, i), 1.0e-4) << ch << ", " << i;
        }

        TestEngine files;
    };
}

//==============================================================================
TEST_F (ClipEffectRenderJobTest, TemporaryFilesSitBesideTheDestinationWithItsExtension)
{
    const auto folder = files.folder;

    const auto temp = ClipEffect::ClipEffectRenderJob::createTemporaryFileFor (folder.getChildFile ("proxy_1f2e.wav"));
    EXPECT_EQ (temp.getParentDirectory(), folder);
    EXPECT_TRUE (temp.getFileName().startsWith ("temp_effect_"));
    EXPECT_TRUE (temp.getFileName().endsWith (".wav"));
    EXPECT_TRUE (temp.getFileNameWithoutExtension().substring (12).containsOnly ("0123456789abcdef"));
    EXPECT_NE (temp, ClipEffect::ClipEffectRenderJob::createTemporaryFileFor (folder.getChildFile ("proxy_1f2e.wav")));

    const auto noExtension = ClipEffect::ClipEffectRenderJob::createTemporaryFileFor (folder.getChildFile ("a.folder").getChildFile ("proxy"));
    EXPECT_FALSE (noExtension.getFileName().containsChar ('.'));
}

TEST_F (ClipEffectRenderJobTest, ANodeRenderRecordsTheSourceLengthAndReplacesTheDestinationOnlyWhenComplete)
{
    // Not a whole number of blocks: the last block is short.
    const auto signal = quellmark::testing::signals::pattern (2, 30000);
    const auto source = files.writeAudioFile ("source.wav", signal);
    const auto dest = fileNamed ("proxy_1.wav");
    dest.getFile().replaceWithText ("an old render");

    auto node = std::make_unique<WaveAudioNode> (source, TimeRange (TimePosition(), TimePosition::fromUnits (source.getLength())),
                                                 TimeDuration(), TimeRange(), 1.0f, 1.0,
                                                 juce::AudioChannelSet::stereo());
    AudioNodeRenderJob job (files.engine, dest, source, 1024, std::move (node), 0.0);

    EXPECT_TRUE (runStep (job));
    EXPECT_FLOAT_EQ (job.progress.load(), 1.0f);
    expectSamples (files.readThroughEngine (dest.getFile()), signal, 1.0f);
    EXPECT_TRUE (temporaryFiles().isEmpty());
}

TEST_F (ClipEffectRenderJobTest, ANodeTreeLetGoOnAWorkerIsDeletedOnTheMessageThread)
{
    // The tree may hold the last reference to a plugin, which must die on the message thread.
    struct TrackedNode  : public ProbeNode
    {
        TrackedNode (std::atomic<int>& d, std::atomic<bool>& m)  : ProbeNode (2), deletions (d), onMessageThread (m) {}

        ~TrackedNode() override
        {
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            ++deletions;
        }

        std::atomic<int>& deletions;
        std::atomic<bool>& onMessageThread;
    };

    const auto source = files.writeAudioFile ("source.wav", quellmark::testing::signals::pattern (2, 5000));

    for (const bool runToTheEnd : { true, false })
    {
        std::atomic<int> deletions { 0 };
        std::atomic<bool> onMessageThread { false };
        ClipEffect::ClipEffectRenderJob::Ptr job (new AudioNodeRenderJob (files.engine, fileNamed ("proxy_9.wav"), source, 1024,
                                                                          std::make_unique<TrackedNode> (deletions, onMessageThread), 0.0));

        std::thread worker ([&job, runToTheEnd]
        {
            if (runToTheEnd)
                runStep (*job);

            job = nullptr;
        });

        ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return deletions.load() > 0; })) << runToTheEnd;
        worker.join();
        EXPECT_EQ (deletions.load(), 1) << runToTheEnd;
        EXPECT_TRUE (onMessageThread.load()) << runToTheEnd;
    }
}

TEST_F (ClipEffectRenderJobTest, PreRollRendersWholeBlocksBeforeTimeZeroAndDiscardsThem)
{
    const auto source = files.writeAudioFile ("source.wav", quellmark::testing::signals::pattern (2, 44100));
    const auto dest = fileNamed ("proxy_2.wav");

    auto probe = std::make_unique<ProbeNode> (2);
    auto* probePtr = probe.get();
    AudioNodeRenderJob job (files.engine, dest, source, 512, std::move (probe), 1.0);

    ASSERT_TRUE (runStep (job));

    // ceil (44100 / 512) = 87 blocks before time 0.
    ASSERT_GT (probePtr->blockStarts.size(), 88);
    EXPECT_NEAR (probePtr->blockStarts.getFirst(), -87.0 * 512.0 / 44100.0, 1.0e-9);
    EXPECT_NEAR (probePtr->blockStarts[87], 0.0, 1.0e-9);

    const auto written = files.readThroughEngine (dest.getFile());
    ASSERT_EQ (written.getNumSamples(), 44100);
    EXPECT_NEAR (written.getSample (0, 0), 0.25f, 1.0e-4);
    EXPECT_NEAR (written.getSample (1, 44099), 0.25f, 1.0e-4);
}

TEST_F (ClipEffectRenderJobTest, NodesRenderInsideARealTimeSectionThatEndsWithTheBlock)
{
    const auto source = files.writeAudioFile ("source.wav", quellmark::testing::signals::pattern (2, 4410));
    auto probe = std::make_unique<ProbeNode> (2);
    auto* probePtr = probe.get();
    AudioNodeRenderJob job (files.engine, fileNamed ("proxy_3.wav"), source, 512, std::move (probe), 0.0);

    ASSERT_TRUE (runStep (job));
    ASSERT_GT (probePtr->blockStarts.size(), 0);
    EXPECT_TRUE (probePtr->everyBlockInRealTimeSection);
    EXPECT_FALSE (quellmark_utilities::RealTimeThreadMarker::isRealTimeThread());
}

TEST_F (ClipEffectRenderJobTest, ANodeRenderThatCannotWriteFailsAndKeepsTheDestination)
{
    const auto source = files.writeAudioFile ("source.wav", quellmark::testing::signals::pattern (2, 5000));
    const auto dest = fileNamed ("proxy_3.wav");
    dest.getFile().replaceWithText ("an old render");

    // A node without channels gives the writer nothing to record.
    AudioNodeRenderJob job (files.engine, dest, source, 1024, std::make_unique<ProbeNode> (0), 0.0);

    EXPECT_FALSE (runStep (job));
    EXPECT_LT (job.progress.load(), 1.0f);
    EXPECT_EQ (dest.getFile().loadFileAsString(), "an old render");
    EXPECT_TRUE (temporaryFiles().isEmpty());

    // A folder that can't take the temporary file.
    auto notAFolder = files.folder.getChildFile ("blocked");
    notAFolder.replaceWithText ("a file where the folder should be");
    const AudioFile unreachable (files.engine, notAFolder.getChildFile ("proxy_4.wav"));

    AudioNodeRenderJob blocked (files.engine, unreachable, source, 1024, std::make_unique<ProbeNode> (2), 0.0);
    EXPECT_FALSE (runStep (blocked));
    EXPECT_EQ (notAFolder.loadFileAsString(), "a file where the folder should be");
}

TEST_F (ClipEffectRenderJobTest, ABlockRenderProcessesEveryBlockIntoTheDestination)
{
    const auto signal = quellmark::testing::signals::pattern (2, 30000);
    const auto source = files.writeAudioFile ("source.wav", signal);
    const auto dest = fileNamed ("proxy_4.wav");

    InvertingJob job (files.engine, dest, source, source.getLength());

    EXPECT_TRUE (runStep (job));
    EXPECT_FLOAT_EQ (job.progress.load(), 1.0f);
    expectSamples (files.readThroughEngine (dest.getFile()), signal, -1.0f);
    EXPECT_TRUE (temporaryFiles().isEmpty());
}

TEST_F (ClipEffectRenderJobTest, ABlockRenderWhoseReadOrWriteFailsFailsAndLeavesNoPartialFile)
{
    const auto source = files.writeAudioFile ("source.wav", quellmark::testing::signals::pattern (2, 30000));

    for (auto failure : { InvertingJob::Failure::read, InvertingJob::Failure::write })
    {
        const auto dest = fileNamed ("proxy_5.wav");
        dest.getFile().replaceWithText ("an old render");

        InvertingJob job (files.engine, dest, source, source.getLength(), failure);

        EXPECT_FALSE (runStep (job)) << (int) failure;
        EXPECT_TRUE (job.hasFailed());
        EXPECT_EQ (dest.getFile().loadFileAsString(), "an old render") << (int) failure;
        EXPECT_TRUE (temporaryFiles().isEmpty()) << (int) failure;
    }
}

TEST_F (ClipEffectRenderJobTest, ABlockRenderOfAMissingOrUnreadableSourceDoesNotStart)
{
    auto notAudio = files.folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("not a sound file");

    for (auto& src : { fileNamed ("missing.wav"), AudioFile (files.engine, notAudio) })
    {
        InvertingJob job (files.engine, fileNamed ("proxy_6.wav"), src, 1.0);
        EXPECT_FALSE (job.setUpRender()) << src.getFile().getFileName();
        EXPECT_FALSE (job.completeRender());
        EXPECT_FALSE (files.folder.getChildFile ("proxy_6.wav").exists());
    }
}

//==============================================================================
TEST_F (ClipEffectRenderJobTest, AChainRunsItsStepsInOrderAndDeliversTheLastFile)
{
    const auto signal = quellmark::testing::signals::pattern (2, 20000);
    const auto source = files.writeAudioFile ("source.wav", signal);
    const auto first = fileNamed ("proxy_a.wav"), second = fileNamed ("proxy_b.wav");
    const auto dest = fileNamed ("render_c.wav");

    juce::ReferenceCountedArray<ClipEffect::ClipEffectRenderJob> steps;
    steps.add (new InvertingJob (files.engine, first, source, source.getLength()));
    steps.add (new InvertingJob (files.engine, second, first, source.getLength()));

    auto* chain = new AggregateJob (files.engine, dest, source, steps);
    RenderManager::Job::Ptr job (chain);

    EXPECT_EQ (run (job), std::optional<bool> (true));
    EXPECT_EQ (chain->getJobsFinished(), 2);
    EXPECT_FLOAT_EQ (job->getCurrentTaskProgress(), 1.0f);

    expectSamples (files.readThroughEngine (first.getFile()), signal, -1.0f);
    expectSamples (files.readThroughEngine (dest.getFile()), signal, 1.0f);
}

TEST_F (ClipEffectRenderJobTest, AChainWithoutStepsCopiesItsInput)
{
    const auto signal = quellmark::testing::signals::pattern (2, 3000);
    const auto source = files.writeAudioFile ("source.wav", signal);
    const auto dest = fileNamed ("render_d.wav");

    RenderManager::Job::Ptr job (new AggregateJob (files.engine, dest, source, {}));

    EXPECT_EQ (run (job), std::optional<bool> (true));
    expectSamples (files.readThroughEngine (dest.getFile()), signal, 1.0f);
}

TEST_F (ClipEffectRenderJobTest, AChainFailsWhenAnyStepFailsAndDeliversNothing)
{
    const auto source = files.writeAudioFile ("source.wav", quellmark::testing::signals::pattern (2, 5000));

    struct Case { const char* name; bool failFirstSetUp; };

    for (auto c : { Case { "first step can't start", true }, Case { "last step fails", false } })
    {
        const auto first = fileNamed ("proxy_e.wav"), second = fileNamed ("proxy_f.wav");
        const auto dest = fileNamed ("render_g.wav");
        first.deleteFile();

        juce::ReferenceCountedArray<ClipEffect::ClipEffectRenderJob> steps;

        if (c.failFirstSetUp)
        {
            steps.add (new FailingStep (files.engine, first, source, true));
            steps.add (new InvertingJob (files.engine, second, first, source.getLength()));
        }
        else
        {
            steps.add (new InvertingJob (files.engine, first, source, source.getLength()));
            steps.add (new FailingStep (files.engine, second, first, false));
        }

        RenderManager::Job::Ptr job (new AggregateJob (files.engine, dest, source, steps));

        EXPECT_EQ (run (job), std::optional<bool> (false)) << c.name;
        EXPECT_FALSE (dest.getFile().exists()) << c.name;
        EXPECT_FALSE (second.getFile().exists()) << c.name;
    }
}

TEST_F (ClipEffectRenderJobTest, AChainWaitsForItsInputOnlyUpToItsLimit)
{
    const auto input = fileNamed ("not_written_yet.wav");
    const auto dest = fileNamed ("render_h.wav");

    juce::ReferenceCountedArray<ClipEffect::ClipEffectRenderJob> steps;
    steps.add (new InvertingJob (files.engine, fileNamed ("proxy_i.wav"), input, 1.0));

    auto* chain = new AggregateJob (files.engine, dest, input, steps);
    RenderManager::Job::Ptr job (chain);
    chain->setMaximumInputWait (300);

    EXPECT_EQ (run (job), std::optional<bool> (false));
    EXPECT_EQ (chain->getJobsFinished(), 0);
    EXPECT_FALSE (dest.getFile().exists());
}
