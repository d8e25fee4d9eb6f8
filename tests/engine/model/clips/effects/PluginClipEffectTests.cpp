#include "engine/model/clips/effects/PitchShiftEffect.h"
#include "engine/model/clips/effects/PluginEffect.h"
#include "engine/model/clips/effects/VolumeEffect.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/plugins/PluginCache.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/AudioUtilities.h"
#include "tests/common/TestEngine.h"
#include "tests/common/AudioTestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::readAudioFile;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    constexpr double rate = 44100.0;

    juce::AudioBuffer<float> makeSine (int numFrames, float frequency, float level = 0.5f)
    {
        juce::AudioBuffer<float> b (2, numFrames);

        for (int i = 0; i < numFrames; ++i)
        {
            const auto v = level * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / (float) rate);
            b.setSample (0, i, v);
            b.setSample (1, i, -v);
        }

        return b;
    }

    /** Every channel and frame has its own value. */
    juce::AudioBuffer<float> makeRamp (int numFrames)
    {
        juce::AudioBuffer<float> b (2, numFrames);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numFrames; ++i)
                b.setSample (c, i, (float) (((i * 7 + c * 50) % 200) - 100) / 128.0f);

        return b;
    }

    int countRisingZeroCrossings (const juce::AudioBuffer<float>& b, int start, int num)
    {
        int count = 0;

        for (int i = start + 1; i < start + num; ++i)
            if (b.getSample (0, i - 1) < 0.0f && b.getSample (0, i) >= 0.0f)
                ++count;

        return count;
    }

    struct InvalidationCounter  : public ClipEffects::Listener
    {
        void effectsInvalidated() override      { ++count; }
        int count = 0;
    };

    /** An edit with one clip playing a source file, and an effect chain for it. */
    struct EffectChain
    {
        ~EffectChain()
        {
            if (effects != nullptr)
                effects->removeListener (&invalidations);

            effects.reset();
        }

        juce::File writeSource (const juce::AudioBuffer<float>& signal)
        {
            auto f = folder.getChildFile ("source.wav");
            EXPECT_TRUE (quellmark::testing::writeWavFile (f, signal, rate, 32));
            return f;
        }

        /** A clip playing the source, with a chain of effects of these types. */
        void make (const juce::AudioBuffer<float>& signal, const juce::StringArray& types,
                   const std::function<void (juce::ValueTree&, int)>& prepareEffect = {})
        {
            sourceFile = writeSource (signal);
            clip = insertWaveClipForFile (*edit.owner, "Effected", sourceFile,
                                          { { TimePosition(), TimePosition::fromUnits (signal.getNumSamples() / rate) }, {} },
                                          DeleteExistingClips::no);
            jassert (clip != nullptr);

            for (int i = 0; i < types.size(); ++i)
            {
                auto effect = ClipEffect::makeEffectTree (ClipEffect::kindFromTypeText (types[i]));

                if (prepareEffect)
                    prepareEffect (effect, i);

                effectsState.appendChild (effect, nullptr);
            }

            undoActionsBeforeEffects = edit.edit->getUndoManager().getNumActionsInCurrentTransaction();
            effects = std::make_unique<ClipEffects> (effectsState, *clip);
            effects->addListener (&invalidations);
        }

        ClipEffect& effect (int index)
        {
            auto* e = effects->findEffectForTree (effectsState.getChild (index));
            jassert (e != nullptr);
            return *e;
        }

        template <typename EffectType>
        EffectType& effectAt (int index)
        {
            auto* e = dynamic_cast<EffectType*> (&effect (index));
            jassert (e != nullptr);
            return *e;
        }

        /** Runs the job as the chain's worker would, while the message loop turns. */
        static bool render (ClipEffect::ClipEffectRenderJob& job)
        {
            std::atomic<bool> done { false };
            bool ok = false;

            std::thread worker ([&]
            {
                if (job.setUpRender())
                {
                    while (! job.renderNextBlock()) {}
                    ok = job.completeRender();
                }

                done = true;
            });

            runDispatchLoopUntil ([&] { return done.load(); }, 120000);
            worker.join();
            return ok;
        }

        juce::AudioBuffer<float> renderEffect (ClipEffect& e, int numFrames)
        {
            auto job = e.createRenderJob (AudioFile (edit.engine, sourceFile), numFrames / rate);

            if (job == nullptr || ! render (*job))
                return {};

            return readAudioFile (job->destination.getFile());
        }

        /** Waits for the chain's next invalidation. */
        bool waitForInvalidation()
        {
            const auto target = invalidations.count + 1;
            return runDispatchLoopUntil ([this, target] { return invalidations.count >= target; });
        }

        quellmark::testing::TestEdit edit;
        juce::File folder { quellmark::testing::createTemporaryFolder ("plugin-effects") };
        juce::File sourceFile;
        WaveAudioClip* clip = nullptr;
        juce::ValueTree effectsState { IDs::EFFECTS };
        std::unique_ptr<ClipEffects> effects;
        InvalidationCounter invalidations;
        int undoActionsBeforeEffects = 0;
    };

    struct PluginClipEffectTest  : public ::testing::Test
    {
        ~PluginClipEffectTest() override
        {
            pressMouseButton (false);
        }

        static void pressMouseButton (bool down)
        {
            juce::ModifierKeys::currentModifiers = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                                        : juce::ModifierKeys();
        }

        EffectChain chain;
    };
}

//==============================================================================
TEST_F (PluginClipEffectTest, NewEffectsGetTheirPluginStateAndKeepAnExistingOne)
{
    chain.make (makeRamp (1000), { "volume", "pitchShift", "volume" }, [] (juce::ValueTree& v, int index)
    {
        if (index == 2)
            v.appendChild (juce::ValueTree (IDs::PLUGIN, { { IDs::type, "volume" }, { IDs::volume, 0.25 } }), nullptr);
    });

    auto& fresh = chain.effectAt<VolumeEffect> (0);
    const auto volumeState = chain.effectsState.getChild (0).getChildWithName (IDs::PLUGIN);
    EXPECT_EQ (volumeState[IDs::type].toString(), "volume");
    EXPECT_EQ ((double) volumeState[IDs::volume], (double) std::exp (-0.3f));
    EXPECT_EQ (fresh.plugin->state, volumeState);
    EXPECT_FLOAT_EQ (faderPositionToDecibels (fresh.plugin->volParam->getCurrentValue()), 0.0f);

    const auto pitchState = chain.effectsState.getChild (1).getChildWithName (IDs::PLUGIN);
    EXPECT_EQ (pitchState[IDs::type].toString(), "pitchShifter");
    EXPECT_FALSE (pitchState.hasProperty (IDs::semitonesUp)) << "the shifter's own default stands";
    EXPECT_NE (chain.effectAt<PitchShiftEffect> (1).plugin, nullptr);

    EXPECT_EQ (chain.effectsState.getChild (2).getNumChildren(), 1);
    EXPECT_FLOAT_EQ (chain.effectAt<VolumeEffect> (2).plugin->volParam->getCurrentValue(), 0.25f);

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (chain.effects->getEffects()[i]->hasPropertyPanel());

    EXPECT_EQ (chain.edit.edit->getUndoManager().getNumActionsInCurrentTransaction(), chain.undoActionsBeforeEffects)
        << "defaults are written without undo";
    EXPECT_EQ (chain.effects->getRenderHoldCount(), 0) << "filling in defaults is not an edit";
}

TEST_F (PluginClipEffectTest, VolumeEffectAppliesItsGainCurveSampleBySample)
{
    // 2 s, with the level stepping down at a block boundary (blocks of 128).
    constexpr int numFrames = 88200;
    constexpr int changeFrame = 128 * 400;
    const auto source = makeRamp (numFrames);
    chain.make (source, { "volume" });

    auto& effect = chain.effectAt<VolumeEffect> (0);
    const float loud = std::exp (-0.3f), quiet = 0.4f;
    auto& curve = effect.plugin->volParam->getCurve();
    curve.addPoint (TimePosition(), loud, 1.0f);
    // Just before the block starts, so that the block's start finds the new level.
    curve.addPoint (TimePosition::fromUnits ((changeFrame - 0.5) / rate), quiet, 1.0f);
    effect.refreshAutomation();

    const auto out = chain.renderEffect (effect, numFrames);
    ASSERT_EQ (out.getNumChannels(), 2);
    ASSERT_EQ (out.getNumSamples(), numFrames);

    // Centred, each channel gets the fader's gain: unity at 0 dB.
    const float loudGains[] = { 1.0f, 1.0f };
    const float quietGains[] = { faderPositionToGain (quiet), faderPositionToGain (quiet) };

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < numFrames; ++i)
        {
            const auto in = source.getSample (ch, i);
            const auto got = out.getSample (ch, i);

            if (i < changeFrame)
                ASSERT_NEAR (got, in * loudGains[ch], 1.0e-5f) << "channel " << ch << ", frame " << i;
            else if (i >= changeFrame + 128)
                ASSERT_NEAR (got, in * quietGains[ch], 1.0e-5f) << "channel " << ch << ", frame " << i;
            else    // the plugin glides to a new level over one block
                ASSERT_LE (std::abs (got), std::abs (in * loudGains[ch]) + 1.0e-5f) << "channel " << ch << ", frame " << i;
        }
    }
}

TEST_F (PluginClipEffectTest, PitchShiftRendersTheWholeLengthWithItsPitchMovedAndNoDelay)
{
    constexpr int numFrames = 132300;   // 3 s
    chain.make (makeSine (numFrames, 441.0f), { "pitchShift" });

    auto& effect = chain.effectAt<PitchShiftEffect> (0);
    effect.plugin->semitonesParam->setParameter (12.0f, juce::sendNotificationSync);

    const auto out = chain.renderEffect (effect, numFrames);
    ASSERT_EQ (out.getNumSamples(), numFrames);

    // An octave up: twice as many cycles in the middle second.
    const auto cycles = countRisingZeroCrossings (out, 44100, 44100);
    EXPECT_NEAR (cycles, 882, 20);

    // The shifter's latency and the pre-roll are taken out: sound from the start.
    EXPECT_GT (out.getRMSLevel (0, 441, 2205), 0.2f);
}

//==============================================================================
TEST_F (PluginClipEffectTest, SettingsHashesFollowParametersCurvesAndPlaces)
{
    struct Case
    {
        const char* what;
        std::function<void (EffectChain&)> change;
    };

    const std::vector<Case> changes =
    {
        { "volume",     [] (EffectChain& c) { c.effectAt<VolumeEffect> (0).plugin->volParam->setParameter (0.5f, juce::sendNotificationSync); } },
        { "pan",        [] (EffectChain& c) { c.effectAt<VolumeEffect> (0).plugin->panParam->setParameter (0.5f, juce::sendNotificationSync); } },
        { "a point at the current value", [] (EffectChain& c)
            {
                auto& p = *c.effectAt<VolumeEffect> (0).plugin->volParam;
                p.getCurve().addPoint (TimePosition::fromUnits (1.0), p.getCurrentValue(), 0.0f);
            } },
        { "a point's curve", [] (EffectChain& c)
            {
                auto& curve = c.effectAt<VolumeEffect> (0).plugin->volParam->getCurve();
                curve.addPoint (TimePosition::fromUnits (1.0), 0.5f, 0.0f);
                curve.state.getChild (0).setProperty (IDs::c, 0.5f, nullptr);
            } },
        { "semitones",  [] (EffectChain& c) { c.effectAt<PitchShiftEffect> (1).plugin->semitonesParam->setParameter (3.0f, juce::sendNotificationSync); } },
        { "order",      [] (EffectChain& c) { c.effectsState.moveChild (0, 1, nullptr); } },
    };

    juce::Array<juce::int64> baseline;

    for (const auto& c : changes)
    {
        EffectChain fresh;
        fresh.make (makeRamp (1000), { "volume", "pitchShift" });
        auto& volume = fresh.effect (0);
        auto& pitch = fresh.effect (1);
        const juce::Array<juce::int64> before { volume.getOwnSettingsHash(), pitch.getOwnSettingsHash() };

        if (baseline.isEmpty())
            baseline = before;

        EXPECT_EQ (before, baseline) << "hashes are repeatable";
        EXPECT_NE (before[0], before[1]);

        c.change (fresh);
        EXPECT_NE (before, juce::Array<juce::int64> ({ volume.getOwnSettingsHash(), pitch.getOwnSettingsHash() })) << c.what;
    }
}

TEST_F (PluginClipEffectTest, PluginEffectsAtDifferentPlacesHashDifferently)
{
    chain.make (makeRamp (1000), { "filter", "filter" }, [] (juce::ValueTree& v, int)
    {
        v.appendChild (juce::ValueTree (IDs::PLUGIN, { { IDs::type, "volume" }, { IDs::volume, 0.5 } }), nullptr);
    });

    const auto first = chain.effect (0).getOwnSettingsHash();
    const auto second = chain.effect (1).getOwnSettingsHash();
    EXPECT_NE (first, second);
    EXPECT_EQ (first, hashPlugin (chain.effectsState.getChild (0), *chain.effectAt<PluginEffect> (1).plugin))
        << "only the place differs";
}

TEST_F (PluginClipEffectTest, PluginEffectLoadsItsPluginOnlyWhileARenderOrAHashNeedsIt)
{
    constexpr int numFrames = 22050;
    const auto source = makeRamp (numFrames);
    chain.make (source, { "filter" }, [] (juce::ValueTree& v, int)
    {
        v.appendChild (juce::ValueTree (IDs::PLUGIN, { { IDs::type, "volume" }, { IDs::volume, 0.5 }, { IDs::process, true } }), nullptr);
    });

    auto& effect = chain.effectAt<PluginEffect> (0);
    ASSERT_NE (effect.plugin, nullptr);
    ASSERT_NE (effect.pluginUnloadInhibitor, nullptr);
    EXPECT_EQ (effect.plugin, chain.edit.edit->getPluginCache().getPluginFor (chain.effectsState.getChild (0).getChild (0)));
    EXPECT_FALSE (effect.plugin->processing.get()) << "a saved plugin starts unloaded";

    // The first hash loads the plugin for a moment and is kept.
    const auto hash = effect.getOwnSettingsHash();
    EXPECT_NE (hash, 0);
    EXPECT_EQ ((juce::int64) chain.effectsState.getChild (0)[IDs::hash], hash);
    EXPECT_FALSE (effect.plugin->processing.get());

    // While unloaded, the kept hash is given without loading the plugin, and the
    // effect doesn't hear its parameters.
    int switches = 0;
    struct ProcessWatcher  : public juce::ValueTree::Listener
    {
        explicit ProcessWatcher (int& n) : count (n) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override  { count += id == IDs::process ? 1 : 0; }
        int& count;
    } watcher (switches);

    effect.plugin->state.addListener (&watcher);
    auto& volume = *effect.plugin->getAutomatableParameterByID ("volume");
    volume.setParameter (0.25f, juce::sendNotificationSync);
    EXPECT_EQ (effect.getOwnSettingsHash(), hash);
    EXPECT_EQ (switches, 0);
    EXPECT_EQ (chain.effects->getRenderHoldCount(), 0);

    // A render loads it until the job is done; meanwhile parameter edits count.
    auto job = effect.createRenderJob (AudioFile (chain.edit.engine, chain.sourceFile), numFrames / rate);
    ASSERT_NE (job, nullptr);
    EXPECT_TRUE (effect.plugin->processing.get());
    EXPECT_EQ (job->destination, effect.getOutputFile());

    volume.getCurve().addPoint (TimePosition(), 0.25f, 0.0f);
    EXPECT_EQ (chain.effects->getRenderHoldCount(), 1) << "a curve edit holds the chain";
    volume.getCurve().removePoint (0);
    EXPECT_EQ (chain.effects->getRenderHoldCount(), 1) << "one hold at a time";
    EXPECT_NE (effect.getOwnSettingsHash(), hash) << "a loaded plugin is hashed afresh";
    effect.plugin->state.removeListener (&watcher);

    ASSERT_TRUE (EffectChain::render (*job));
    EXPECT_TRUE (effect.plugin->processing.get()) << "kept loaded until the job is seen finished";

    const auto out = readAudioFile (job->destination.getFile());
    ASSERT_EQ (out.getNumSamples(), numFrames);
    const float gains[] = { faderPositionToGain (0.25f), faderPositionToGain (0.25f) };

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numFrames; i += 97)
            ASSERT_NEAR (out.getSample (ch, i), source.getSample (ch, i) * gains[ch], 1.0e-5f) << ch << ", " << i;
}

TEST_F (PluginClipEffectTest, PluginEffectWithoutAPluginPassesTheSourceThrough)
{
    constexpr int numFrames = 5000;
    const auto source = makeRamp (numFrames);
    chain.make (source, { "filter" }, [] (juce::ValueTree& v, int)
    {
        v.setProperty (IDs::hash, (juce::int64) 1234, nullptr);
        v.appendChild (juce::ValueTree (IDs::PLUGIN, { { IDs::type, "no such plugin" } }), nullptr);
    });

    auto& effect = chain.effectAt<PluginEffect> (0);
    EXPECT_EQ (effect.plugin, nullptr);
    EXPECT_EQ (effect.pluginUnloadInhibitor, nullptr);
    EXPECT_EQ (effect.getOwnSettingsHash(), 1234);

    SelectionManager selection (chain.edit.engine);
    effect.showProperties (selection);
    EXPECT_EQ (selection.getNumObjectsSelected(), 0);

    const auto out = chain.renderEffect (effect, numFrames);
    ASSERT_EQ (out.getNumSamples(), numFrames);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numFrames; ++i)
            ASSERT_EQ (out.getSample (ch, i), source.getSample (ch, i)) << ch << ", " << i;
}

//==============================================================================
TEST_F (PluginClipEffectTest, OnlyRealEditsHoldAndRestartTheChain)
{
    struct Case
    {
        const char* what;
        bool automate;
        std::function<void (EffectChain&)> change;
        bool restarts;
    };

    const auto setOnPlugin = [] (int index, const juce::Identifier& id, juce::var v)
    {
        return [=] (EffectChain& c) { c.effectsState.getChild (index).getChildWithName (IDs::PLUGIN).setProperty (id, v, nullptr); };
    };

    const std::vector<Case> cases =
    {
        { "volume edited",                  false, setOnPlugin (0, IDs::volume, 0.3),       true },
        { "volume played by automation",    true,  setOnPlugin (0, IDs::volume, 0.3),       false },
        { "pan played by automation",       true,  setOnPlugin (0, IDs::pan, 0.3),          false },
        { "enabled while automated",        true,  setOnPlugin (0, IDs::enabled, false),    true },
        { "semitones edited",               false, setOnPlugin (1, IDs::semitonesUp, 2.0),  true },
        { "semitones played by automation", true,  setOnPlugin (1, IDs::semitonesUp, 2.0),  false },
        { "plugin effect's process flag",   false, setOnPlugin (2, IDs::process, true),     false },
        { "plugin effect's stored hash",    false, [] (EffectChain& c) { c.effectsState.getChild (2).setProperty (IDs::hash, 5, nullptr); }, false },
        { "plugin effect's curve choice",   false, [] (EffectChain& c) { c.effectAt<PluginEffect> (2).currentCurve = 3; }, false },
        { "plugin effect's knob",           false, [] (EffectChain& c)
            {
                auto& e = c.effectAt<PluginEffect> (2);
                e.pluginUnloadInhibitor->acquire();     // as its editor does while open
                e.plugin->getAutomatableParameterByID ("volume")->setParameter (0.1f, juce::sendNotificationSync);
                e.pluginUnloadInhibitor->release();
            }, true },
    };

    for (const auto& c : cases)
    {
        EffectChain fresh;
        fresh.make (makeRamp (1000), { "volume", "pitchShift", "filter" }, [] (juce::ValueTree& v, int index)
        {
            if (index == 2)
                v.appendChild (juce::ValueTree (IDs::PLUGIN, { { IDs::type, "volume" } }), nullptr);
        });

        if (c.automate)
        {
            fresh.effectAt<VolumeEffect> (0).plugin->volParam->getCurve().addPoint (TimePosition(), 0.5f, 0.0f);
            fresh.effectAt<PitchShiftEffect> (1).plugin->semitonesParam->getCurve().addPoint (TimePosition(), 1.0f, 0.0f);
            ASSERT_TRUE (fresh.effectAt<VolumeEffect> (0).plugin->isAutomationActive());

            ASSERT_TRUE (fresh.waitForInvalidation()) << "adding the curves is an edit";
        }

        const auto invalidationsBefore = fresh.invalidations.count;
        c.change (fresh);
        EXPECT_EQ (fresh.effects->getRenderHoldCount(), c.restarts ? 1 : 0) << c.what;

        if (c.restarts)
        {
            EXPECT_TRUE (fresh.waitForInvalidation()) << c.what;
        }
        else
        {
            // Longer than the settle time: nothing may come.
            quellmark::testing::runDispatchLoopFor (800);
            EXPECT_EQ (fresh.invalidations.count, invalidationsBefore) << c.what;
        }
    }
}

TEST_F (PluginClipEffectTest, ParameterMovesDuringItsOwnRenderAreNotEdits)
{
    chain.make (makeRamp (1000), { "filter" }, [] (juce::ValueTree& v, int)
    {
        v.appendChild (juce::ValueTree (IDs::PLUGIN, { { IDs::type, "volume" } }), nullptr);
    });

    auto& effect = chain.effectAt<PluginEffect> (0);
    auto& volume = *effect.plugin->getAutomatableParameterByID ("volume");
    auto job = effect.createRenderJob (AudioFile (chain.edit.engine, chain.sourceFile), 1000 / rate);
    ASSERT_NE (job, nullptr);

    // As the plugin or its modifiers would while it renders.
    ASSERT_TRUE (job->setUpRender());
    volume.setParameter (0.1f, juce::sendNotificationSync);
    EXPECT_EQ (chain.effects->getRenderHoldCount(), 0);

    while (! job->renderNextBlock()) {}
    ASSERT_TRUE (job->completeRender());

    // Once the render is over, a knob turned by the user counts again.
    effect.pluginUnloadInhibitor->acquire();
    volume.setParameter (0.2f, juce::sendNotificationSync);
    effect.pluginUnloadInhibitor->release();
    EXPECT_EQ (chain.effects->getRenderHoldCount(), 1);
}

TEST_F (PluginClipEffectTest, AHeldMouseButtonKeepsTheChainFromRenderingAgain)
{
    chain.make (makeRamp (1000), { "volume" });
    auto& volume = *chain.effectAt<VolumeEffect> (0).plugin->volParam;

    pressMouseButton (true);
    volume.getCurve().addPoint (TimePosition(), 0.5f, 0.0f);
    volume.getCurve().addPoint (TimePosition::fromUnits (0.01), 0.6f, 0.0f);
    quellmark::testing::runDispatchLoopFor (1500);
    EXPECT_EQ (chain.effects->getRenderHoldCount(), 1);
    EXPECT_EQ (chain.invalidations.count, 0);

    pressMouseButton (false);
    EXPECT_TRUE (runDispatchLoopUntil ([this] { return chain.invalidations.count == 1; }));
    EXPECT_EQ (chain.effects->getRenderHoldCount(), 0);
}

TEST_F (PluginClipEffectTest, PropertiesSelectTheEffectsPlugin)
{
    chain.make (makeRamp (1000), { "volume", "pitchShift", "filter" }, [] (juce::ValueTree& v, int index)
    {
        if (index == 2)
            v.appendChild (juce::ValueTree (IDs::PLUGIN, { { IDs::type, "volume" } }), nullptr);
    });

    SelectionManager selection (chain.edit.engine);

    const juce::Array<Plugin*> plugins { chain.effectAt<VolumeEffect> (0).plugin.get(),
                                         chain.effectAt<PitchShiftEffect> (1).plugin.get(),
                                         chain.effectAt<PluginEffect> (2).plugin.get() };

    for (int i = 0; i < 3; ++i)
    {
        chain.effect (i).showProperties (selection);
        ASSERT_EQ (selection.getNumObjectsSelected(), 1);
        EXPECT_EQ (selection.getSelectedObject (0), plugins[i]);
    }
}
