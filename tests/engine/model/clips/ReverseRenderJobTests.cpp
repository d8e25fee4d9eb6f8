#include "engine/model/clips/ReverseRenderJob.h"
#include "tests/common/TestEngine.h"
#include "tests/engine/model/export/RenderJobTestHelpers.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quellmark::engine;

namespace
{
    struct ReverseRenderJobTest  : public ::testing::Test
    {
        /** Starts the job and pumps the message loop until its end has been delivered. */
        std::optional<bool> run (RenderManager::Job::Ptr job)
        {
            return quellmark::testing::waitForRenderJob (job);
        }

        juce::Array<juce::File> filesInFolder() const
        {
            return files.folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        }

        quellmark::testing::TestEngine files;
    };
}

TEST_F (ReverseRenderJobTest, WritesTheSourceBackwardsAndSharesTheJobPerDestination)
{
    // Longer than one read block, so the blocks' order matters too. The copy passes
    // through floats, so 16-bit samples may move by one step.
    const auto signal = quellmark::testing::signals::pattern (2, 70000);
    const auto source = files.writeAudioFile ("source.wav", signal);
    const AudioFile dest (files.engine, files.folder.getChildFile ("reversed.wav"));

    auto job = RenderManager::getOrCreateRenderJob (files.engine, dest, source.getFile());
    ASSERT_NE (dynamic_cast<ReverseRenderJob*> (job.get()), nullptr);
    EXPECT_EQ (RenderManager::getOrCreateRenderJob (files.engine, dest, source.getFile()), job);
    EXPECT_NE (RenderManager::getOrCreateRenderJob (files.engine, AudioFile (files.engine, files.folder.getChildFile ("other.wav")),
                                                    source.getFile()), job);

    EXPECT_EQ (run (job), std::optional<bool> (true));
    EXPECT_FLOAT_EQ (job->getCurrentTaskProgress(), 1.0f);

    const auto original = files.readThroughEngine (source.getFile());
    const auto reversed = files.readThroughEngine (dest.getFile());
    ASSERT_EQ (reversed.getNumChannels(), 2);
    ASSERT_EQ (reversed.getNumSamples(), original.getNumSamples());

    const int n = original.getNumSamples();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (reversed.getSample (ch, i), original.getSample (ch, n - 1 - i), 1.0e-4) << "channel " << ch << ", sample " << i;

    EXPECT_EQ (filesInFolder().size(), 3) << "no temporary file is left beside the destination";

    // A finished job is not handed to new users of the same destination.
    EXPECT_NE (RenderManager::getOrCreateRenderJob (files.engine, dest, source.getFile()), job);
}

TEST_F (ReverseRenderJobTest, AFailedOrStoppedJobReportsFailureAndLeavesNoFile)
{
    auto notAudio = files.folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("not a sound file");
    const auto goodSource = files.writeAudioFile ("good.wav", quellmark::testing::signals::pattern (1, 1000));

    struct Case { juce::File source; bool cancelFirst; const char* what; };

    const Case cases[] =
    {
        { notAudio,                                  false, "a source that isn't audio" },
        { files.folder.getChildFile ("gone.wav"),    false, "a missing source" },
        { goodSource.getFile(),                      true,  "a job stopped before it ran" },
    };

    for (auto& c : cases)
    {
        const AudioFile dest (files.engine, files.folder.getChildFile ("reversed.wav"));
        dest.getFile().replaceWithText ("stale render");

        auto job = RenderManager::getOrCreateRenderJob (files.engine, dest, c.source);

        if (c.cancelFirst)
            job->cancelJob();

        EXPECT_EQ (run (job), std::optional<bool> (false)) << c.what;
        EXPECT_FALSE (dest.getFile().exists()) << c.what;

        for (auto& f : filesInFolder())
            EXPECT_TRUE (f == notAudio || f == goodSource.getFile()) << c.what << ": left " << f.getFullPathName();
    }
}
