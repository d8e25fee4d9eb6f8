#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/model/clips/effects/FadeInOutEffect.h"
#include "engine/model/clips/effects/StepVolumeEffect.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/graph/SpeedRampAudioNode.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/AudioFadeCurve.h"
#include "tests/common/TestEngine.h"
#include "tests/common/AudioTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::readAudioFile;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int sourceFrames = 88200;     // 2 s: four beats at the edit's 120 bpm

    double halfPi()     { return juce::MathConstants<double>::halfPi; }

    /** 0.5 on the left, -0.5 on the right. */
    juce::AudioBuffer<float> makeConstant()
    {
        juce::AudioBuffer<float> b (2, sourceFrames);
        juce::FloatVectorOperations::fill (b.getWritePointer (0), 0.5f, sourceFrames);
        juce::FloatVectorOperations::fill (b.getWritePointer (1), -0.5f, sourceFrames);
        return b;
    }

    /** Each sample holds its own source time in seconds / 2, so the output shows which
        part of the source played. */
    juce::AudioBuffer<float> makeTimeRamp()
    {
        juce::AudioBuffer<float> b (2, sourceFrames);

        for (int i = 0; i < sourceFrames; ++i)
        {
            b.setSample (0, i, (float) (i / rate / 2.0));
            b.setSample (1, i, (float) (i / rate / 2.0));
        }

        return b;
    }

    /** An edit with one clip on a 2-second source and an effect chain for it. */
    struct EffectFixture  : public ::testing::Test
    {
        ~EffectFixture() override
        {
            effects.reset();
        }

        void make (const juce::AudioBuffer<float>& signal, const juce::String& type,
                   const std::function<void (juce::ValueTree&)>& prepareEffect = {})
        {
            sourceFile = folder.getChildFile ("source" + juce::String (++numSources) + ".wav");
            ASSERT_TRUE (quellmark::testing::writeWavFile (sourceFile, signal, rate, 32));

            clip = insertWaveClipForFile (*edit.owner, "Shaped", sourceFile,
                                          { { TimePosition(), TimePosition::fromUnits (sourceFrames / rate) }, {} },
                                          DeleteExistingClips::no);
            ASSERT_NE (clip, nullptr);

            auto effect = ClipEffect::makeEffectTree (ClipEffect::kindFromTypeText (type));

            if (prepareEffect)
                prepareEffect (effect);

            effectsState.appendChild (effect, nullptr);
            effects = std::make_unique<ClipEffects> (effectsState, *clip);
        }

        template <typename EffectType>
        EffectType& effect()
        {
            auto* e = dynamic_cast<EffectType*> (effects->findEffectForTree (effectsState.getChild (0)));
            jassert (e != nullptr);
            return *e;
        }

        /** Runs the effect's job as the chain's worker would, while the message loop turns,
            and reads back the file it wrote. */
        juce::AudioBuffer<float> render()
        {
            auto* e = effects->findEffectForTree (effectsState.getChild (0));

            if (e == nullptr)
                return {};

            effects->dropUsedRange();
            auto job = e->createRenderJob (AudioFile (edit.edit->engine, sourceFile), sourceFrames / rate);

            if (job == nullptr)
                return {};

            std::atomic<bool> done { false };
            bool ok = false;

            std::thread worker ([&]
            {
                if (job->setUpRender())
                {
                    while (! job->renderNextBlock()) {}
                    ok = job->completeRender();
                }

                done = true;
            });

            runDispatchLoopUntil ([&] { return done.load(); }, 120000);
            worker.join();

            if (! ok)
                return {};

            auto out = readAudioFile (job->destination.getFile());
            job->destination.deleteFile();
            return out;
        }

        /** Compares every sample of the left channel with the expected value at its time;
            a NaN expectation skips the sample. */
        static void expectSamples (const juce::AudioBuffer<float>& out, const std::function<double (double)>& expected,
                                   double tolerance)
        {
            ASSERT_EQ (out.getNumChannels(), 2);
            ASSERT_EQ (out.getNumSamples(), sourceFrames);

            for (int i = 0; i < sourceFrames; ++i)
            {
                const auto value = expected (i / rate);

                if (! std::isnan (value))
                {
                    ASSERT_NEAR (out.getSample (0, i), value, tolerance) << "at " << i / rate << " s";
                }
            }
        }

        /** 0.5 inside the range and 0 outside; the sample at each edge may go either way,
            as an edge between two samples rounds to the nearer one. */
        static double gateAt (double t, double start, double end)
        {
            if (std::abs (t - start) < 1.0 / rate || std::abs (t - end) < 1.0 / rate)
                return std::nan ("");

            return t >= start && t < end ? 0.5 : 0.0;
        }

        quellmark::testing::TestEdit edit;
        juce::File folder { quellmark::testing::createTemporaryFolder ("shaping-effects") };
        juce::File sourceFile;
        int numSources = 0;
        WaveAudioClip* clip = nullptr;
        juce::ValueTree effectsState { IDs::EFFECTS };
        std::unique_ptr<ClipEffects> effects;
    };

    struct FadeInOutEffectTest  : public EffectFixture {};
    struct StepVolumeEffectTest  : public EffectFixture {};

    void setFades (juce::ValueTree& v, double in, double out, int inType, int outType)
    {
        v.setProperty (IDs::fadeIn, in, nullptr);
        v.setProperty (IDs::fadeOut, out, nullptr);
        v.setProperty (IDs::fadeInType, inType, nullptr);
        v.setProperty (IDs::fadeOutType, outType, nullptr);
    }

    void setSteps (juce::ValueTree& v, const juce::String& pattern, double crossfade, double noteLength = 0.25)
    {
        v.setProperty (IDs::noteLength, noteLength, nullptr);
        v.setProperty (IDs::crossfadeLength, crossfade, nullptr);
        v.setProperty (IDs::pattern, pattern, nullptr);
    }
}

//==============================================================================
TEST_F (FadeInOutEffectTest, FadesTheUsedPartInAndOutAlongItsCurves)
{
    make (makeConstant(), "fadeInOut", [] (juce::ValueTree& v) { setFades (v, 0.5, 0.25, AudioFadeCurve::linear, AudioFadeCurve::convex); });

    auto& e = effect<FadeInOutEffect>();
    EXPECT_FALSE (e.hasPropertyPanel());
    EXPECT_EQ (e.fadeIn.get(), TimeDuration::fromUnits (0.5));
    EXPECT_EQ (e.fadeOutType.get(), (int) AudioFadeCurve::convex);

    const auto out = render();
    expectSamples (out, [] (double t)
    {
        double gain = 1.0;

        if (t < 0.5)
            gain = t / 0.5;
        else if (t >= 1.75)
            gain = std::sin ((2.0 - t) / 0.25 * halfPi());

        return 0.5 * gain;
    }, 1.0e-3);

    EXPECT_FLOAT_EQ (out.getSample (1, 44100), -0.5f);
}

TEST_F (FadeInOutEffectTest, WithoutFadesOnlyTheAudioOutsideTheUsedPartIsSilenced)
{
    for (auto type : { "fadeInOut", "tapeStartStop" })
    {
        SCOPED_TRACE (type);
        make (makeConstant(), type);
        clip->setLoopRange ({ TimePosition::fromUnits (0.5), TimePosition::fromUnits (1.5) });
        ASSERT_TRUE (clip->isLooping());

        expectSamples (render(), [] (double t) { return gateAt (t, 0.5, 1.5); }, 0.0);

        effects.reset();
        effectsState.removeAllChildren (nullptr);
        clip->removeFromParent();
    }
}

TEST_F (FadeInOutEffectTest, ATapeStartSpeedsUpFromStandstillAndATapeStopSlowsDown)
{
    // A 1 s linear ramp up plays only half a second of source in that second, joining
    // the source at 1 s; the ramp down over the last half second leaves it at 1.75 s.
    make (makeTimeRamp(), "tapeStartStop", [] (juce::ValueTree& v) { setFades (v, 1.0, 0.5, AudioFadeCurve::linear, AudioFadeCurve::sCurve); });

    const auto out = render();
    expectSamples (out, [] (double t)
    {
        double source = t;

        if (t < 1.0)
            source = SpeedRampAudioNode::rampPosition (AudioFadeCurve::linear, t, SpeedRampAudioNode::Direction::up);
        else if (t >= 1.5)
            source = 1.5 + 0.5 * SpeedRampAudioNode::rampPosition (AudioFadeCurve::sCurve, (t - 1.5) / 0.5,
                                                                    SpeedRampAudioNode::Direction::down);

        return source / 2.0;
    }, 1.0e-4);

    EXPECT_NEAR (out.getSample (0, 0), 0.25f, 1.0e-4f);                 // source 0.5 s
    EXPECT_NEAR (out.getSample (0, sourceFrames - 1), 0.875f, 1.0e-4f); // source 1.75 s
}

TEST_F (FadeInOutEffectTest, TheSettingsHashCoversTheStateAndTheUsedRange)
{
    make (makeConstant(), "fadeInOut", [] (juce::ValueTree& v) { setFades (v, 0.5, 0.0, 1, 1); });
    auto& e = effect<FadeInOutEffect>();

    // Used range 0 .. 2 s at speed 1.
    const auto expected = hashStateTree (0, effectsState.getChild (0)) ^ (juce::int64) 6345 ^ (juce::int64) 107250;
    EXPECT_EQ (e.getOwnSettingsHash(), expected);

    const auto before = e.getOwnSettingsHash();
    clip->setSpeedRatio (2.0);
    effects->dropUsedRange();
    EXPECT_NE (e.getOwnSettingsHash(), before);
}

//==============================================================================
TEST_F (StepVolumeEffectTest, ANewEffectWritesItsDefaultsAndEverySecondStep)
{
    make (makeConstant(), "stepVolume");
    auto& e = effect<StepVolumeEffect>();
    const auto v = effectsState.getChild (0);

    EXPECT_EQ ((double) v[IDs::noteLength], 0.25);
    EXPECT_EQ ((double) v[IDs::crossfadeLength], 0.01);
    EXPECT_EQ (e.countSteps(), 16);
    EXPECT_EQ (v[IDs::pattern].toString(), "101010101010101");
    EXPECT_TRUE (e.hasPropertyPanel());
    EXPECT_EQ (e.getSelectableDescription(), "Step Volume Effect Editor");

    SelectionManager selection (edit.edit->engine);
    e.showProperties (selection);
    EXPECT_TRUE (selection.isSelected (&e));
}

TEST_F (StepVolumeEffectTest, StoredSettingsAreKept)
{
    make (makeConstant(), "stepVolume", [] (juce::ValueTree& v) { setSteps (v, "1011", 0.02, 0.3); });
    auto& e = effect<StepVolumeEffect>();

    EXPECT_EQ (effectsState.getChild (0)[IDs::pattern].toString(), "1011");
    EXPECT_EQ (e.countSteps(), 14);     // ceil (4 beats / 0.3)
    EXPECT_DOUBLE_EQ (e.crossfadeLength.get(), 0.02);
}

TEST_F (StepVolumeEffectTest, StepBitsReadAndWriteThePattern)
{
    make (makeConstant(), "stepVolume", [] (juce::ValueTree& v) { setSteps (v, "1011", 0.01); });
    auto& e = effect<StepVolumeEffect>();
    auto bits = e.getStepBits();
    auto& um = edit.edit->getUndoManager();

    struct Case { int step; bool on; };

    for (auto c : { Case { -1, false }, Case { 0, true }, Case { 1, true }, Case { 2, false },
                    Case { 3, true }, Case { 4, false }, Case { 100, false } })
        EXPECT_EQ (bits.isStepOn (c.step), c.on) << "step " << c.step;

    // Setting a step to what it is writes nothing.
    um.beginNewTransaction();
    bits.setStep (0, true);
    bits.setStep (2, false);
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 0);

    bits.setStep (6, true);
    EXPECT_EQ (effectsState.getChild (0)[IDs::pattern].toString(), "1001011");
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 1);

    bits.setEveryNthStep (3);     // 16 steps cover the clip
    EXPECT_EQ (bits.readSteps().toString (2), "1001001001001001");

    bits.clearSteps();
    EXPECT_FALSE (bits.isStepOn (0));
    EXPECT_EQ (bits.readSteps().getHighestBit(), -1);
}

TEST_F (StepVolumeEffectTest, NeighbouringStepsPlayAsOneRangeWithCrossfadesAtItsEdges)
{
    // Steps 0 and 1 at 120 bpm: 0 .. 0.25 s, widened by half the 10 ms crossfade at each end.
    make (makeConstant(), "stepVolume", [] (juce::ValueTree& v) { setSteps (v, "11", 0.01); });

    const auto out = render();
    auto fade = [] (double alpha) { return 0.5 * std::sin (juce::jlimit (0.0, 1.0, alpha) * halfPi()); };

    expectSamples (out, [&] (double t)
    {
        if (std::abs (t - 0.255) < 1.0 / rate)
            return std::nan ("");

        if (t >= 0.255)
            return 0.0;

        if (t < -0.0051 + 0.01)
            return fade ((t + 0.0051) / 0.01);

        if (t >= 0.2451)
            return fade ((0.2551 - t) / 0.01);

        return 0.5;
    }, 2.0e-3);
}

TEST_F (StepVolumeEffectTest, StepsFollowTheClipsSpeedAndReachOnePastTheClip)
{
    struct Case
    {
        const char* name;
        juce::String pattern;
        double speed, clipLength;
        double audibleStart, audibleEnd;     // in the file, source seconds
    };

    const Case cases[] =
    {
        // Step 2 is 0.25 .. 0.375 s of the clip, 0.5 .. 0.75 s of the source at double speed.
        { "speed 2",            "100",          2.0, 1.0, 0.5, 0.75 },
        // A 1 s clip needs 8 steps; bit 8 still plays, bit 9 doesn't.
        { "one past the clip",  "1100000000",   1.0, 1.0, 1.0, 1.125 },
        { "empty pattern",      "",             1.0, 2.0, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        make (makeConstant(), "stepVolume", [&] (juce::ValueTree& v) { setSteps (v, c.pattern, 0.0); });
        clip->setSpeedRatio (c.speed);
        clip->setLength (TimeDuration::fromUnits (c.clipLength));

        expectSamples (render(), [&] (double t) { return gateAt (t, c.audibleStart, c.audibleEnd); }, 0.0);

        effects.reset();
        effectsState.removeAllChildren (nullptr);
        clip->removeFromParent();
    }
}

TEST_F (StepVolumeEffectTest, TheClipsOffsetNeitherMovesThePatternNorChangesTheHash)
{
    make (makeConstant(), "stepVolume", [] (juce::ValueTree& v) { setSteps (v, "1", 0.0); });
    auto& e = effect<StepVolumeEffect>();
    const auto hash = e.getOwnSettingsHash();

    clip->setOffset (TimeDuration::fromUnits (0.5));
    effects->dropUsedRange();
    EXPECT_EQ (e.getOwnSettingsHash(), hash);

    expectSamples (render(), [] (double t) { return gateAt (t, 0.0, 0.125); }, 0.0);
}

//==============================================================================
TEST_F (StepVolumeEffectTest, AFadeAndAStepPatternRenderInTurnIntoTheClipsSource)
{
    make (makeConstant(), "fadeInOut");
    effects.reset();

    // The clip's own chain: a 0.5 s linear fade-in, then steps 0 .. 3 and 8 .. 11.
    juce::ValueTree chain (IDs::EFFECTS);
    auto fade = ClipEffect::makeEffectTree (ClipEffectKind::fadeInOut);
    setFades (fade, 0.5, 0.0, AudioFadeCurve::linear, AudioFadeCurve::linear);
    chain.appendChild (fade, nullptr);
    auto steps = ClipEffect::makeEffectTree (ClipEffectKind::stepVolume);
    setSteps (steps, "111100001111", 0.0);
    chain.appendChild (steps, nullptr);
    clip->state.appendChild (chain, nullptr);
    ASSERT_NE (clip->getClipEffects(), nullptr);

    ASSERT_TRUE (runDispatchLoopUntil ([&]
    {
        return clip->getRenderJob() == nullptr && ! clip->isProxyCheckPending()
                 && clip->getCurrentSourceFile().getFileName().startsWith ("render_");
    }, 30000));
    EXPECT_FALSE (clip->hasRenderFailed());

    expectSamples (readAudioFile (clip->getCurrentSourceFile()), [] (double t)
    {
        if (std::abs (t - 0.5) < 1.0 / rate)
            return std::nan ("");

        return t < 0.5 ? t : gateAt (t, 1.0, 1.5);
    }, 1.0e-3);
}
