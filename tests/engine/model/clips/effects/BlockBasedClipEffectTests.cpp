#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/model/clips/effects/InvertEffect.h"
#include "engine/model/clips/effects/MakeMonoEffect.h"
#include "engine/model/clips/effects/NormaliseEffect.h"
#include "engine/model/clips/effects/ReverseEffect.h"
#include "engine/model/clips/effects/WarpTimeEffect.h"
#include "engine/selection/SelectionManager.h"
#include "tests/common/TestEngine.h"
#include "tests/common/AudioTestHelpers.h"
#include "tests/engine/model/export/RenderJobTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::readAudioFile;
using quellmark::testing::TestEdit;

namespace
{
    constexpr double rate = 44100.0;
    using JobPtr = ClipEffect::ClipEffectRenderJob::Ptr;

    /** Every channel and frame has its own small value, well below full scale. */
    juce::AudioBuffer<float> makeSignal (int numChannels, int numFrames)
    {
        juce::AudioBuffer<float> b (numChannels, numFrames);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numFrames; ++i)
                b.setSample (c, i, (float) (((i * 7 + c * 31) % 101) - 50) / 1000.0f);

        return b;
    }

    struct BlockBasedClipEffectTest  : public ::testing::Test
    {
        /** A 32-bit float WAV, so that what the effects write is compared unrounded. */
        juce::File writeFile (const juce::String& name, const juce::AudioBuffer<float>& signal)
        {
            auto f = folder.getChildFile (name);
            EXPECT_TRUE (quellmark::testing::writeWavFile (f, signal, rate, 32));
            return f;
        }

        AudioFile fileOf (const juce::File& f)     { return AudioFile (edit.engine, f); }

        AudioFile nextDestination()
        {
            return fileOf (folder.getChildFile ("out_" + juce::String (++outputs) + ".wav"));
        }

        /** Runs a job's three steps as a chain does; false when it can't start or fails. */
        static bool runSteps (ClipEffect::ClipEffectRenderJob& job)
        {
            if (! job.setUpRender())
                return false;

            for (int i = 0; i < 100000 && ! job.renderNextBlock(); ++i)
            {}

            return job.completeRender();
        }

        /** Renders a source through a job of the kind and reads the result back. */
        juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& signal,
                                         const std::function<JobPtr (const AudioFile& dest, const AudioFile& src, double length)>& makeJob)
        {
            const auto src = writeFile ("src_" + juce::String (++sources) + ".wav", signal);
            const auto dest = nextDestination();
            auto job = makeJob (dest, fileOf (src), signal.getNumSamples() / rate);
            EXPECT_TRUE (runSteps (*job));
            return readAudioFile (dest.getFile());
        }

        WaveAudioClip& addClip (const juce::File& source, double seconds)
        {
            auto* clip = insertWaveClipForFile (*edit.owner, "Effects", source,
                                                { { TimePosition(), TimePosition::fromUnits (seconds) }, {} },
                                                DeleteExistingClips::no);
            EXPECT_NE (clip, nullptr);
            return *clip;
        }

        std::optional<bool> run (RenderManager::Job::Ptr job)
        {
            return quellmark::testing::waitForRenderJob (job);
        }

        juce::StringArray leftoverTempFiles() const
        {
            juce::StringArray names;

            for (auto& f : folder.findChildFiles (juce::File::findFiles, true, "temp_*", juce::File::FollowSymlinks::no))
                names.add (f.getFileName());

            return names;
        }

        static void expectSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                                   float tolerance = 0.0f)
        {
            ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
            ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

            for (int c = 0; c < expected.getNumChannels(); ++c)
                for (int i = 0; i < expected.getNumSamples(); ++i)
                    ASSERT_NEAR (actual.getSample (c, i), expected.getSample (c, i), tolerance) << "channel " << c << " sample " << i;
        }

        TestEdit edit;
        juce::File folder { quellmark::testing::createTemporaryFolder ("block-effects") };
        int sources = 0, outputs = 0;
    };

    JobPtr normaliseJob (Engine& e, const AudioFile& dest, const AudioFile& src, double length, double level)
    {
        return new NormaliseEffect::NormaliseRenderJob (e, dest, src, 1024, length, level);
    }

    JobPtr monoJob (Engine& e, const AudioFile& dest, const AudioFile& src, double length, int choice)
    {
        return new MakeMonoEffect::MakeMonoRenderJob (e, dest, src, 1024, length, choice);
    }
}

//==============================================================================
TEST_F (BlockBasedClipEffectTest, NormaliseScalesEverySampleSoThatThePeakReachesTheLevel)
{
    struct Case { double level; int peakChannel; float peakValue; const char* what; };

    const Case cases[] =
    {
        { 0.0,  0,  0.25f, "0 dB, peak on the left" },
        { -6.0, 0,  0.25f, "-6 dB" },
        { 0.0,  1, -0.4f,  "0 dB, negative peak in the right channel only" },
        { 3.0,  1,  0.9f,  "above full scale" },
    };

    for (auto& c : cases)
    {
        auto signal = makeSignal (2, 3000);   // not a whole number of blocks
        signal.setSample (c.peakChannel, 2100, c.peakValue);

        auto out = render (signal, [&] (auto& d, auto& s, double len) { return normaliseJob (edit.engine, d, s, len, c.level); });

        const float target = (float) std::pow (10.0, c.level / 20.0);
        EXPECT_NEAR (out.getMagnitude (0, out.getNumSamples()), target, 1.0e-5f) << c.what;
        EXPECT_NEAR (std::abs (out.getSample (c.peakChannel, 2100)), target, 1.0e-5f) << c.what;

        auto expected = signal;
        expected.applyGain (target / std::abs (c.peakValue));
        expectSamples (out, expected, 1.0e-5f);
    }

    EXPECT_NEAR (std::pow (10.0, -6.0 / 20.0), 0.501, 0.001);
}

TEST_F (BlockBasedClipEffectTest, NormalisingSilenceWritesSilence)
{
    juce::AudioBuffer<float> silence (2, 2048);
    silence.clear();

    auto out = render (silence, [&] (auto& d, auto& s, double len) { return normaliseJob (edit.engine, d, s, len, 0.0); });

    expectSamples (out, silence);
    EXPECT_EQ (NormaliseEffect::NormaliseRenderJob::gainForPeak (0.0, 0.0f), 1.0f);
    EXPECT_EQ (NormaliseEffect::NormaliseRenderJob::gainForPeak (-6.0, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ (NormaliseEffect::NormaliseRenderJob::gainForPeak (0.0, 0.5f), 2.0f);
}

TEST_F (BlockBasedClipEffectTest, MakeMonoWritesOneChannelOfTheChosenMix)
{
    struct Case { int numChannels, choice; float left, right; const char* what; };

    const Case cases[] =
    {
        { 2, 0,   0.5f, 0.5f, "average" },
        { 2, 1,   1.0f, 0.0f, "left" },
        { 2, 2,   0.0f, 1.0f, "right" },
        { 4, 0,   0.5f, 0.5f, "average of the first two of four" },
        { 2, 7,   0.5f, 0.5f, "a choice the panel doesn't offer mixes like the default" },
        { 1, 2,   1.0f, 0.0f, "a mono source is copied" },
    };

    for (auto& c : cases)
    {
        const auto signal = makeSignal (c.numChannels, 2500);
        auto out = render (signal, [&] (auto& d, auto& s, double len) { return monoJob (edit.engine, d, s, len, c.choice); });

        juce::AudioBuffer<float> expected (1, signal.getNumSamples());

        for (int i = 0; i < signal.getNumSamples(); ++i)
            expected.setSample (0, i, c.left * signal.getSample (0, i)
                                        + (c.numChannels > 1 ? c.right * signal.getSample (1, i) : 0.0f));

        SCOPED_TRACE (c.what);
        expectSamples (out, expected, 1.0e-7f);
    }
}

TEST_F (BlockBasedClipEffectTest, ReverseWritesTheSourceBackwardsAtItsExactLength)
{
    for (int frames : { 2500, 2048, 700 })
    {
        const auto signal = makeSignal (2, frames);
        auto out = render (signal, [&] (auto& d, auto& s, double len) -> JobPtr
                           { return new ReverseEffect::ReverseRenderJob (edit.engine, d, s, 1024, len); });

        auto expected = signal;
        expected.reverse (0, frames);

        SCOPED_TRACE (frames);
        expectSamples (out, expected);
    }
}

TEST_F (BlockBasedClipEffectTest, InvertNegatesEverySample)
{
    const auto signal = makeSignal (2, 3000);
    auto out = render (signal, [&] (auto& d, auto& s, double len) -> JobPtr
                       { return new InvertEffect::InvertRenderJob (edit.engine, d, s, 1024, len); });

    auto expected = signal;
    expected.applyGain (-1.0f);
    expectSamples (out, expected);
}

TEST_F (BlockBasedClipEffectTest, ASourceThatCantBeReadMakesEveryKindFailToStart)
{
    auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("not a sound file");
    const auto empty = writeFile ("empty.wav", juce::AudioBuffer<float> (2, 0));

    using Make = std::function<JobPtr (const AudioFile&, const AudioFile&)>;
    auto& e = edit.engine;

    const Make kinds[] =
    {
        [&] (auto& d, auto& s) { return normaliseJob (e, d, s, 1.0, 0.0); },
        [&] (auto& d, auto& s) { return monoJob (e, d, s, 1.0, 0); },
        [&] (auto& d, auto& s) -> JobPtr { return new ReverseEffect::ReverseRenderJob (e, d, s, 1024, 1.0); },
        [&] (auto& d, auto& s) -> JobPtr { return new InvertEffect::InvertRenderJob (e, d, s, 1024, 1.0); },
    };

    for (auto& source : { notAudio, empty, folder.getChildFile ("gone.wav") })
    {
        for (auto& make : kinds)
        {
            const auto dest = nextDestination();
            auto job = make (dest, fileOf (source));
            EXPECT_FALSE (job->setUpRender()) << source.getFileName();
            EXPECT_FALSE (dest.getFile().exists()) << source.getFileName();
        }
    }
}

//==============================================================================
TEST_F (BlockBasedClipEffectTest, EachKindIsMadeForItsTreeWithItsPropertyPanel)
{
    const auto source = writeFile ("clip.wav", makeSignal (2, 4410));
    auto& clip = addClip (source, 0.1);

    struct Case { ClipEffectKind kind; bool hasPanel; };
    const Case cases[] =
    {
        { ClipEffectKind::normalise, true },
        { ClipEffectKind::makeMono,  true },
        { ClipEffectKind::reverse,   false },
        { ClipEffectKind::invert,    false },
        { ClipEffectKind::warpTime,  false },
    };

    juce::ValueTree effects (IDs::EFFECTS);

    for (auto& c : cases)
        effects.appendChild (ClipEffect::makeEffectTree (c.kind), nullptr);

    ClipEffects list (effects, clip);
    ASSERT_EQ (list.getEffects().size(), (int) std::size (cases));

    SelectionManager selection (edit.engine);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        auto* effect = list.getEffects()[i];
        EXPECT_EQ (ClipEffect::kindOfTree (effect->state), cases[i].kind);
        EXPECT_EQ (effect->hasPropertyPanel(), cases[i].hasPanel) << i;

        effect->showProperties (selection);

        if (auto* selectable = dynamic_cast<Selectable*> (effect))
        {
            EXPECT_TRUE (cases[i].hasPanel) << i;
            EXPECT_EQ (selection.getNumObjectsSelected(), 1) << i;
            EXPECT_TRUE (selection.isSelected (selectable)) << i;
        }
    }

    EXPECT_NE (dynamic_cast<NormaliseEffect*> (list.getEffects()[0]), nullptr);
    EXPECT_NE (dynamic_cast<MakeMonoEffect*> (list.getEffects()[1]), nullptr);
    EXPECT_NE (dynamic_cast<ReverseEffect*> (list.getEffects()[2]), nullptr);
    EXPECT_NE (dynamic_cast<InvertEffect*> (list.getEffects()[3]), nullptr);
    EXPECT_NE (dynamic_cast<WarpTimeEffect*> (list.getEffects()[4]), nullptr);
}

TEST_F (BlockBasedClipEffectTest, InvertTwiceInAChainGivesTheSourceBackThroughTwoFiles)
{
    const auto signal = makeSignal (2, 5000);
    const auto source = writeFile ("clip.wav", signal);
    auto& clip = addClip (source, 5000 / rate);

    juce::ValueTree effects (IDs::EFFECTS);
    effects.appendChild (ClipEffect::makeEffectTree (ClipEffectKind::invert), nullptr);
    effects.appendChild (ClipEffect::makeEffectTree (ClipEffectKind::invert), nullptr);
    ClipEffects list (effects, clip);
    ASSERT_EQ (list.getEffects().size(), 2);

    const auto dest = nextDestination();
    EXPECT_EQ (run (list.createRenderJob (dest, fileOf (source))), std::optional<bool> (true));
    expectSamples (readAudioFile (dest.getFile()), signal);

    auto first = readAudioFile (list.getEffects()[0]->getOutputFile().getFile());
    auto inverted = signal;
    inverted.applyGain (-1.0f);
    expectSamples (first, inverted);
    EXPECT_NE (list.getEffects()[0]->getOutputFile().getFile(), list.getEffects()[1]->getOutputFile().getFile());
}

TEST_F (BlockBasedClipEffectTest, AChainOfNormaliseMonoAndReverseAppliesEachInTurn)
{
    auto signal = makeSignal (2, 3100);
    signal.setSample (1, 10, 0.5f);
    const auto source = writeFile ("clip.wav", signal);
    auto& clip = addClip (source, 3100 / rate);

    juce::ValueTree effects (IDs::EFFECTS);

    for (auto kind : { ClipEffectKind::normalise, ClipEffectKind::makeMono, ClipEffectKind::reverse })
        effects.appendChild (ClipEffect::makeEffectTree (kind), nullptr);

    ClipEffects list (effects, clip);
    ASSERT_EQ (list.getEffects().size(), 3);
    effects.getChild (0).setProperty (IDs::level, -6.0, nullptr);
    effects.getChild (1).setProperty (IDs::channels, 2, nullptr);
    list.forgetAllOutputs();

    const auto dest = nextDestination();
    EXPECT_EQ (run (list.createRenderJob (dest, fileOf (source))), std::optional<bool> (true));

    const float gain = (float) std::pow (10.0, -6.0 / 20.0) / 0.5f;
    juce::AudioBuffer<float> expected (1, signal.getNumSamples());

    for (int i = 0; i < signal.getNumSamples(); ++i)
        expected.setSample (0, signal.getNumSamples() - 1 - i, signal.getSample (1, i) * gain);

    expectSamples (readAudioFile (dest.getFile()), expected, 1.0e-6f);
}

//==============================================================================
namespace
{
    /** A mono source of silence with one short full-scale burst. */
    juce::AudioBuffer<float> makeClick (double seconds, double clickTime)
    {
        juce::AudioBuffer<float> b (1, (int) (seconds * rate));
        b.clear();

        for (int i = 0; i < 200; ++i)
            b.setSample (0, (int) (clickTime * rate) + i, (i % 2 == 0) ? 0.9f : -0.9f);

        return b;
    }

    double firstLoudTime (const juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > 0.3f)
                return i / rate;

        return -1.0;
    }
}

TEST_F (BlockBasedClipEffectTest, WarpTimeMovesTheAudioWhereTheMarkersSay)
{
    const auto source = writeFile ("clip.wav", makeClick (2.0, 0.5));
    auto& clip = addClip (source, 2.0);

    juce::ValueTree effects (IDs::EFFECTS);
    effects.appendChild (ClipEffect::makeEffectTree (ClipEffectKind::warpTime), nullptr);
    ClipEffects list (effects, clip);
    ASSERT_EQ (list.getEffects().size(), 1);

    auto* warp = dynamic_cast<WarpTimeEffect*> (list.getEffects()[0]);
    ASSERT_NE (warp, nullptr);
    auto& manager = warp->getWarpTimeManager();

    // The manager learns its source once the edit is known to have loaded, not at once.
    EXPECT_EQ (manager.getSourceFile().getHash(), 0);
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return manager.getNumMarkers() == 2; }));
    EXPECT_EQ (manager.getSourceFile().getFile(), source);

    const auto unwarpedHash = warp->getOwnSettingsHash();

    // What lay at 0.5 s of the source now plays at 1.0 s.
    manager.insertMarker (WarpMarker (TimePosition::fromUnits (0.5), TimePosition::fromUnits (1.0)));
    EXPECT_NE (warp->getOwnSettingsHash(), unwarpedHash);
    list.forgetAllOutputs();

    const auto dest = nextDestination();
    EXPECT_EQ (run (list.createRenderJob (dest, fileOf (source))), std::optional<bool> (true));

    const auto out = readAudioFile (dest.getFile());
    ASSERT_EQ (out.getNumChannels(), 1);
    EXPECT_GE (out.getNumSamples(), (int) (2.0 * rate));
    EXPECT_NEAR (firstLoudTime (out), 1.0, 0.03);
    EXPECT_TRUE (leftoverTempFiles().isEmpty()) << leftoverTempFiles().joinIntoString (", ");
}

TEST_F (BlockBasedClipEffectTest, AFailedWarpFailsAndLeavesNoFileUnderTheEffectsName)
{
    const auto source = writeFile ("clip.wav", makeClick (1.0, 0.25));
    auto& clip = addClip (source, 1.0);

    juce::ValueTree parent ("EFFECT");
    WarpTimeManager::Ptr manager = new WarpTimeManager (*edit.edit, fileOf (source), parent);

    // A single marker leaves no stretch of audio between markers to render.
    manager->state.getChildWithName (IDs::WARPMARKERS).removeAllChildren (nullptr);
    manager->insertMarker (WarpMarker (TimePosition(), TimePosition()));

    const auto dest = nextDestination();
    dest.getFile().replaceWithText ("stale render");

    JobPtr job = new WarpTimeEffectRenderJob (edit.engine, dest, fileOf (source), 1024, 1.0, clip, *manager);
    EXPECT_FALSE (runSteps (*job));
    EXPECT_FALSE (dest.getFile().exists());
    EXPECT_TRUE (leftoverTempFiles().isEmpty()) << leftoverTempFiles().joinIntoString (", ");
}

TEST_F (BlockBasedClipEffectTest, AWarpJobKeepsItsClipAliveAndLetsItGoOnTheMessageThread)
{
    const auto source = writeFile ("clip.wav", makeClick (1.0, 0.25));
    auto& clip = addClip (source, 1.0);
    const juce::WeakReference<Clip> weakClip (&clip);

    juce::ValueTree parent ("EFFECT");
    WarpTimeManager::Ptr manager = new WarpTimeManager (*edit.edit, fileOf (source), parent);
    JobPtr job = new WarpTimeEffectRenderJob (edit.engine, nextDestination(), fileOf (source), 1024, 1.0, clip, *manager);

    clip.removeFromParent();
    EXPECT_NE (weakClip.get(), nullptr) << "a clip deleted while its job runs would leave the job dangling";

    std::thread ([&job] { job = nullptr; }).join();
    EXPECT_NE (weakClip.get(), nullptr) << "not let go on the worker";
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return weakClip.get() == nullptr; }));
}

TEST_F (BlockBasedClipEffectTest, AChainWhoseWarpFailsReportsFailureWithoutPassingOnUnwarpedAudio)
{
    const auto source = writeFile ("clip.wav", makeClick (1.0, 0.25));
    auto& clip = addClip (source, 1.0);

    juce::ValueTree effects (IDs::EFFECTS);
    effects.appendChild (ClipEffect::makeEffectTree (ClipEffectKind::warpTime), nullptr);
    effects.appendChild (ClipEffect::makeEffectTree (ClipEffectKind::invert), nullptr);
    ClipEffects list (effects, clip);
    ASSERT_EQ (list.getEffects().size(), 2);

    auto& manager = dynamic_cast<WarpTimeEffect&> (*list.getEffects()[0]).getWarpTimeManager();
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return manager.getNumMarkers() == 2; }));
    manager.state.getChildWithName (IDs::WARPMARKERS).removeAllChildren (nullptr);
    manager.insertMarker (WarpMarker (TimePosition(), TimePosition()));
    list.forgetAllOutputs();

    const auto dest = nextDestination();
    EXPECT_EQ (run (list.createRenderJob (dest, fileOf (source))), std::optional<bool> (false));
    EXPECT_FALSE (dest.getFile().exists());
    EXPECT_FALSE (list.getEffects()[0]->getOutputFile().getFile().exists());
    EXPECT_FALSE (list.getEffects()[1]->getOutputFile().getFile().exists());
}

TEST_F (BlockBasedClipEffectTest, AWarpJobStretchesUpToTheEndMarkerWithTheClipsModeOrElastiquePro)
{
    const auto source = writeFile ("clip.wav", makeClick (1.0, 0.25));
    auto& clip = addClip (source, 1.0);

    juce::ValueTree parent ("EFFECT");
    WarpTimeManager::Ptr manager = new WarpTimeManager (*edit.edit, fileOf (source), parent);

    const std::pair<TimeStretcher::Mode, TimeStretcher::Mode> modes[] =
    {
        { TimeStretcher::disabled,              TimeStretcher::elastiquePro },
        { TimeStretcher::melodyne,              TimeStretcher::elastiquePro },
        { TimeStretcher::elastiqueEfficient,    TimeStretcher::elastiqueEfficient },
    };

    for (auto [stored, used] : modes)
    {
        clip.state.setProperty (IDs::elastiqueMode, (int) stored, nullptr);
        WarpTimeEffectRenderJob job (edit.engine, nextDestination(), fileOf (source), 1024, 1.0, clip, *manager);

        const auto& info = job.getRenderingInfo();
        EXPECT_EQ (info.mode, used) << (int) stored;
        EXPECT_EQ (info.clipTime, TimeRange (TimePosition(), manager->getWarpEndMarkerTime()));
        EXPECT_DOUBLE_EQ (toSeconds (info.clipTime.getEnd()), 1.0);
        EXPECT_DOUBLE_EQ (info.speedRatio, 1.0);
        EXPECT_EQ (info.options, TimeStretcher::ElastiqueProOptions());
    }
}
