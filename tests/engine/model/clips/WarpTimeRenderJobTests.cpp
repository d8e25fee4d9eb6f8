#include "engine/model/clips/WarpTimeRenderJob.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/common/TestEngine.h"
#include "tests/common/TestEngine.h"
#include "tests/engine/model/export/RenderJobTestHelpers.h"

#include <gtest/gtest.h>

#include <optional>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int sourceFrames = 22050;

    struct WarpTimeRenderJobTest  : public ::testing::Test
    {
        juce::File writeSource (const juce::String& name, int bits, const juce::StringPairArray& metadata)
        {
            return edit.writeAudioFile (name, quellmark::testing::signals::pattern (2, sourceFrames), bits, rate, metadata).getFile();
        }

        WaveAudioClip& addClip (const juce::File& source)
        {
            auto* clip = insertWaveClipForFile (*edit.owner, "Warped", source,
                                                { { TimePosition(), TimePosition::fromUnits (sourceFrames / rate) }, {} },
                                                DeleteExistingClips::no);
            EXPECT_NE (clip, nullptr);
            return *clip;
        }

        std::optional<bool> run (RenderManager::Job::Ptr job)
        {
            return quellmark::testing::waitForRenderJob (job);
        }

        static std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& f)
        {
            juce::WavAudioFormat wav;
            return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (f), true));
        }

        quellmark::testing::TestEdit edit { "warp-render" };
        juce::File folder = edit.folder;
    };
}

TEST (WarpTimeRenderJobModes, ClipsThatDontStretchAreWarpedWithElastiquePro)
{
    using Info = WarpTimeRenderJob::RenderingInfo;

    EXPECT_EQ (Info::getModeToUse (TimeStretcher::disabled), TimeStretcher::elastiquePro);
    EXPECT_EQ (Info::getModeToUse (TimeStretcher::melodyne), TimeStretcher::elastiquePro);
    EXPECT_EQ (Info::getModeToUse (TimeStretcher::elastiqueEfficient), TimeStretcher::elastiqueEfficient);
    EXPECT_EQ (Info::getModeToUse (TimeStretcher::rubberbandPercussive), TimeStretcher::rubberbandPercussive);
}

TEST_F (WarpTimeRenderJobTest, UnwarpedMarkersGiveTheSourceAtLeastSixteenBitsWithItsOwnMetadataOnly)
{
    juce::StringPairArray wavMetadata;
    wavMetadata.set (juce::WavAudioFormat::bwavDescription, "kick loop");

    struct Case { const char* name; int sourceBits, expectedBits; bool keepsDescription; };

    const Case cases[] =
    {
        { "eight.aif",      8, 16, false },   // AIFF metadata is not carried into a WAV file
        { "deep.wav",      24, 24, true  },
    };

    for (auto& c : cases)
    {
        const auto source = writeSource (c.name, c.sourceBits, juce::String (c.name).endsWith (".wav") ? wavMetadata
                                                                                                      : juce::StringPairArray());
        auto& clip = addClip (source);
        clip.state.setProperty (IDs::elastiqueMode, (int) TimeStretcher::disabled, nullptr);

        const AudioFile dest (edit.engine, folder.getChildFile (juce::String ("warped_") + c.name + ".wav"));
        RenderManager::Job::Ptr job (new WarpTimeRenderJob (clip, source, dest));
        auto* warpJob = dynamic_cast<WarpTimeRenderJob*> (job.get());
        ASSERT_NE (warpJob->getRenderingInfo(), nullptr) << c.name;
        EXPECT_EQ (warpJob->getRenderingInfo()->mode, TimeStretcher::elastiquePro) << c.name;

        EXPECT_EQ (run (job), std::optional<bool> (true)) << c.name;
        EXPECT_FLOAT_EQ (job->getCurrentTaskProgress(), 1.0f) << c.name;

        auto out = openWav (dest.getFile());
        ASSERT_NE (out, nullptr) << c.name;
        EXPECT_EQ ((int) out->bitsPerSample, c.expectedBits) << c.name;
        EXPECT_EQ (out->numChannels, 2u) << c.name;
        EXPECT_EQ (out->lengthInSamples, (juce::int64) sourceFrames) << c.name;
        EXPECT_EQ (out->metadataValues[juce::WavAudioFormat::bwavDescription] == "kick loop", c.keepsDescription) << c.name;

        // The source's own samples, in order.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> in (formats.createReaderFor (source));
        juce::AudioBuffer<float> expected (2, sourceFrames), actual (2, sourceFrames);
        in->read (&expected, 0, sourceFrames, 0, true, true);
        out->read (&actual, 0, sourceFrames, 0, true, true);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < sourceFrames; i += 97)
                ASSERT_NEAR (actual.getSample (ch, i), expected.getSample (ch, i), 1.0e-4) << c.name << " sample " << i;
    }
}

TEST_F (WarpTimeRenderJobTest, AStretchedMarkerGivesAWarpedFileOfTheWarpedLength)
{
    const auto source = writeSource ("loop.wav", 16, {});
    auto& clip = addClip (source);
    auto wtm = clip.getWarpTimeManager();
    ASSERT_NE (wtm, nullptr);
    ASSERT_GE (wtm->getNumMarkers(), 2);

    // Play the source at half speed: the end marker moves to twice its warp time.
    const auto end = TimePosition::fromUnits (2.0 * sourceFrames / rate);
    wtm->setWarpEndMarkerTime (end);
    wtm->moveMarker (wtm->getNumMarkers() - 1, end);

    const AudioFile dest (edit.engine, folder.getChildFile ("stretched.wav"));
    RenderManager::Job::Ptr job (new WarpTimeRenderJob (clip, source, dest));

    EXPECT_EQ (run (job), std::optional<bool> (true));

    auto out = openWav (dest.getFile());
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->lengthInSamples, (juce::int64) (2 * sourceFrames));
}

TEST_F (WarpTimeRenderJobTest, AFailedOrStoppedWarpReportsFailureAndStoresNothingUnderTheRendersName)
{
    const auto goodSource = writeSource ("good.wav", 16, {});
    auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("not a sound file");

    struct Case { juce::File source; bool cancelFirst; const char* what; };

    const Case cases[] =
    {
        { notAudio,                             false, "a source that isn't audio" },
        { folder.getChildFile ("gone.wav"),     false, "a missing source" },
        { goodSource,                           true,  "a job stopped before it ran" },
    };

    auto& clip = addClip (goodSource);

    for (auto& c : cases)
    {
        const AudioFile dest (edit.engine, folder.getChildFile ("warped.wav"));
        dest.getFile().replaceWithText ("stale render");

        RenderManager::Job::Ptr job (new WarpTimeRenderJob (clip, c.source, dest));

        if (c.cancelFirst)
            job->cancelJob();

        EXPECT_EQ (run (job), std::optional<bool> (false)) << c.what;
        EXPECT_FALSE (dest.getFile().exists()) << c.what;

        for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            EXPECT_TRUE (f == notAudio || f == goodSource) << c.what << ": left " << f.getFullPathName();
    }
}
