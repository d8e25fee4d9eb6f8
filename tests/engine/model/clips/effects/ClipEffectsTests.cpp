#include "engine/audio_files/AudioFileManager.h"
#include "engine/model/clips/effects/AggregateJob.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/plugins/Plugin.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/AudioTestHelpers.h"
#include "tests/common/TestEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <thread>

using namespace quellmark::engine;
using quellmark::testing::readAudioFile;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    struct Counter  : public ClipEffects::Listener
    {
        void effectsInvalidated() override          { ++invalidated; }
        void effectAdded() override                 { ++added; }
        void effectRemoved (ClipEffect&) override   { ++removed; }
        void effectsReordered() override            { ++reordered; }
        void sourceChanged() override               { ++sourceChanges; }

        int invalidated = 0, added = 0, removed = 0, reordered = 0, sourceChanges = 0;
    };

    struct ClipEffectsTest  : public ::testing::Test,
                              public quellmark::testing::TestEdit
    {
        ClipEffectsTest() : TestEdit ("clip-effects") {}

        juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& signal)
        {
            auto f = folder.getChildFile (name);
            EXPECT_TRUE (quellmark::testing::writeWavFile (f, signal, 44100.0, 24));
            return f;
        }

        /** A wave clip of the file whose effect chain holds effects of the given types;
            without rendering, nothing renders in the background. */
        WaveAudioClip* addClip (const juce::File& source, juce::StringArray effectTypes, bool rendering = true)
        {
            juce::ValueTree v (IDs::AUDIOCLIP);
            v.setProperty (IDs::source, source.getFullPathName(), nullptr);

            if (! rendering)
                v.setProperty (IDs::proxyAllowed, false, nullptr);

            auto* clip = dynamic_cast<WaveAudioClip*> (insertClipWithState (*owner, v, "Audio", TrackItem::Type::wave,
                                                                            { { TimePosition(), TimePosition::fromUnits (2.0) }, TimeDuration() },
                                                                            DeleteExistingClips::no));
            if (clip == nullptr)
                return nullptr;

            juce::ValueTree effects (IDs::EFFECTS);

            for (auto& type : effectTypes)
            {
                juce::ValueTree e (IDs::EFFECT);
                e.setProperty (IDs::type, type, nullptr);
                effects.appendChild (e, nullptr);
            }

            clip->state.appendChild (effects, nullptr);
            return clip;
        }

        /** Waits until the clip has rendered and plays a readable file. */
        bool waitForRender (WaveAudioClip& clip)
        {
            return runDispatchLoopUntil ([&]
            {
                return clip.getRenderJob() == nullptr && ! clip.isProxyCheckPending()
                         && clip.getCurrentSourceFile().existsAsFile()
                         && clip.getCurrentSourceFile().getFileName().startsWith ("render_");
            }, 30000);
        }

        static juce::AudioBuffer<float> makeSignal (int numFrames, int seed)
        {
            juce::AudioBuffer<float> b (2, numFrames);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < numFrames; ++i)
                    b.setSample (c, i, (float) (((i * (7 + seed) + c * 50) % 200) - 100) / 128.0f);

            return b;
        }

        static void expectReversedInverse (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& signal)
        {
            ASSERT_EQ (actual.getNumChannels(), signal.getNumChannels());
            ASSERT_EQ (actual.getNumSamples(), signal.getNumSamples());
            const int n = signal.getNumSamples();

            for (int ch = 0; ch < signal.getNumChannels(); ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR (actual.getSample (ch, i), -signal.getSample (ch, n - 1 - i), 1.0e-4) << ch << ", " << i;
        }
    };
}

//==============================================================================
TEST (ClipEffectKinds, TypeTextsAndNamesFollowTheTable)
{
    struct Row { ClipEffectKind kind; const char* type; const char* name; };

    const Row rows[] =
    {
        { ClipEffectKind::volume, "volume", "Volume" },                 { ClipEffectKind::fadeInOut, "fadeInOut", "Fade in/out" },
        { ClipEffectKind::tapeStartStop, "tapeStartStop", "Tape stop/start" }, { ClipEffectKind::stepVolume, "stepVolume", "Step volume" },
        { ClipEffectKind::pitchShift, "pitchShift", "Pitch shift" },    { ClipEffectKind::warpTime, "warpTime", "Warp time" },
        { ClipEffectKind::normalise, "normalise", "Normalise" },        { ClipEffectKind::makeMono, "makeMono", "Mono" },
        { ClipEffectKind::reverse, "reverse", "Reverse" },              { ClipEffectKind::invert, "invert", "Phase Invert" },
        { ClipEffectKind::filter, "filter", "Plugin" }
    };

    for (auto& r : rows)
    {
        EXPECT_EQ (ClipEffect::kindFromTypeText (r.type), r.kind) << r.type;
        EXPECT_EQ (ClipEffect::typeTextOfKind (r.kind).toString(), juce::String (r.type));
        EXPECT_EQ (ClipEffect::getKindDisplayName (r.kind), juce::String (r.name));
        EXPECT_EQ (ClipEffect::kindOfTree (ClipEffect::makeEffectTree (r.kind)), r.kind);
    }

    // Matching is exact; anything else is no kind at all.
    for (auto text : { "Volume", "", "volume " })
        EXPECT_EQ (ClipEffect::kindFromTypeText (text), ClipEffectKind::none) << text;

    EXPECT_TRUE (ClipEffect::typeTextOfKind (ClipEffectKind::none).isVoid());
    EXPECT_TRUE (ClipEffect::typeTextOfKind ((ClipEffectKind) 12).isVoid());
    EXPECT_EQ (ClipEffect::getKindDisplayName ((ClipEffectKind) 12), "<None>");
}

TEST (ClipEffectKinds, TheAddMenuListsEveryKindBySection)
{
    juce::PopupMenu menu;
    ClipEffect::fillAddEffectMenu (menu);

    juce::StringArray headers;
    juce::Array<int> ids;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();

        if (item.isSectionHeader)
            headers.add (item.text);
        else if (item.itemID != 0)
            ids.add (item.itemID);
    }

    EXPECT_EQ (headers, juce::StringArray ({ "Volume", "Time/Pitch", "Effects", "Mastering" }));
    EXPECT_EQ (ids, juce::Array<int> ({ 2, 4, 1, 5, 3, 6, 11, 9, 8, 7, 10 }));
}

TEST (ClipEffectHashes, AStateHashCoversContentPositionAndChildren)
{
    auto makeEffect = [] (const char* type, int level)
    {
        juce::ValueTree e (IDs::EFFECT);
        e.setProperty (IDs::type, type, nullptr);
        e.setProperty (IDs::level, level, nullptr);
        return e;
    };

    juce::ValueTree parentA (IDs::EFFECTS), parentB (IDs::EFFECTS);
    parentA.appendChild (makeEffect ("normalise", 0), nullptr);
    parentB.appendChild (makeEffect ("normalise", 0), nullptr);

    const auto base = hashStateTree (0, parentA.getChild (0));
    EXPECT_EQ (base, hashStateTree (0, parentB.getChild (0))) << "same content at the same place";

    parentB.getChild (0).setProperty (IDs::level, -6, nullptr);
    EXPECT_NE (base, hashStateTree (0, parentB.getChild (0))) << "a property";

    parentB.getChild (0).setProperty (IDs::level, 0, nullptr);
    parentB.addChild (makeEffect ("invert", 0), 0, nullptr);
    EXPECT_NE (base, hashStateTree (0, parentB.getChild (1))) << "the position";

    auto withChild = makeEffect ("normalise", 0);
    parentA.appendChild (withChild, nullptr);
    const auto beforeChild = hashStateTree (0, withChild);
    withChild.appendChild (juce::ValueTree (IDs::PLUGIN), nullptr);
    EXPECT_NE (beforeChild, hashStateTree (0, withChild)) << "a child";

    EXPECT_NE (base, hashStateTree (0, makeEffect ("normalise", 0))) << "a tree without parent";
    EXPECT_NE (base, hashStateTree (1, parentA.getChild (0))) << "the start hash";
}

//==============================================================================
TEST_F (ClipEffectsTest, TheClipHoldsAListWhileItsStateHasEffects)
{
    auto* clip = addClip (writeWav ("source.wav", makeSignal (4410, 0)), { "invert", "bogus", "reverse" }, false);
    ASSERT_NE (clip, nullptr);
    ASSERT_NE (clip->getClipEffects(), nullptr);

    // An unknown kind stays in the tree but gets no object.
    auto& effects = *clip->getClipEffects();
    ASSERT_EQ (effects.getEffects().size(), 2);
    EXPECT_EQ (ClipEffect::kindOfTree (effects.getEffects()[0]->state), ClipEffectKind::invert);
    EXPECT_EQ (ClipEffect::kindOfTree (effects.getEffects()[1]->state), ClipEffectKind::reverse);
    EXPECT_EQ (effects.findEffectForTree (clip->state.getChildWithName (IDs::EFFECTS).getChild (1)), nullptr);

    // The effect after an unknown one reads the clip's source.
    EXPECT_EQ (effects.getEffects()[1]->getInputFile().getFile(), clip->getOriginalSourceFile());

    clip->state.removeChild (clip->state.getChildWithName (IDs::EFFECTS), nullptr);
    EXPECT_EQ (clip->getClipEffects(), nullptr);
    EXPECT_EQ (clip->getCurrentSourceFile(), clip->getOriginalSourceFile());
}

TEST_F (ClipEffectsTest, NewEffectsAreInsertedWithUndoAndACancelledPluginLeavesNoEmptyChain)
{
    auto* clip = addClip (writeWav ("source.wav", makeSignal (4410, 0)), {}, false);
    ASSERT_NE (clip, nullptr);
    auto effectsTree = clip->state.getChildWithName (IDs::EFFECTS);
    clip->setEffectsVisible (true);

    edit->getUndoManager().beginNewTransaction();
    ClipEffect::insertNewEffect (*edit, effectsTree, ClipEffectKind::invert, -1);
    ASSERT_EQ (effectsTree.getNumChildren(), 1);
    EXPECT_EQ (effectsTree.getChild (0)[IDs::type].toString(), "invert");
    ASSERT_NE (clip->getClipEffects(), nullptr);
    EXPECT_EQ (clip->getClipEffects()->getEffects().size(), 1);

    // A cancelled plugin choice changes nothing while the chain holds effects...
    ClipEffect::insertNewEffect (*edit, effectsTree, ClipEffectKind::filter, 0);
    EXPECT_EQ (ui.lastPluginKindAsked, 2);
    EXPECT_EQ (effectsTree.getNumChildren(), 1);
    EXPECT_TRUE (effectsTree.getParent().isValid());

    // ...and removes the chain when it is empty.
    edit->getUndoManager().beginNewTransaction();
    edit->getUndoManager().undo();
    ASSERT_EQ (effectsTree.getNumChildren(), 0);

    ClipEffect::insertNewEffect (*edit, effectsTree, ClipEffectKind::filter, 0);
    EXPECT_FALSE (clip->state.getChildWithName (IDs::EFFECTS).isValid());
    EXPECT_FALSE (clip->state.hasProperty (IDs::effectsVisible));
    EXPECT_EQ (clip->getClipEffects(), nullptr);
}

TEST_F (ClipEffectsTest, EffectsAtDifferentPlacesGetDifferentFiles)
{
    const auto source = writeWav ("source.wav", makeSignal (4410, 0));
    auto* first = addClip (source, { "invert", "invert" }, false);
    auto* second = addClip (source, { "invert" }, false);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    auto& a = *first->getClipEffects()->getEffects()[0];
    auto& b = *first->getClipEffects()->getEffects()[1];
    auto& c = *second->getClipEffects()->getEffects()[0];

    EXPECT_NE (a.getChainHash(), b.getChainHash());
    EXPECT_NE (a.getChainHash(), c.getChainHash());
    EXPECT_EQ (b.getInputFile(), a.getOutputFile());

    const auto out = a.getOutputFile().getFile();
    EXPECT_EQ (out.getParentDirectory(), edit->getTempDirectory (false));
    EXPECT_EQ (out.getFileName(), "proxy_" + juce::String::toHexString ((juce::int64) a.getChainHash()) + ".wav");
}

TEST_F (ClipEffectsTest, AChainRendersEachEffectInTurnIntoTheClipsRenderedSource)
{
    const auto signal = makeSignal (30000, 0);
    auto* clip = addClip (writeWav ("source.wav", signal), { "invert", "reverse" });
    ASSERT_NE (clip, nullptr);
    EXPECT_TRUE (clip->wantsRenderedSource());
    Counter counter;
    clip->getClipEffects()->addListener (&counter);

    ASSERT_TRUE (waitForRender (*clip));
    EXPECT_FALSE (clip->hasRenderFailed());
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return counter.sourceChanges > 0; }));
    clip->getClipEffects()->removeListener (&counter);
    expectReversedInverse (readAudioFile (clip->getCurrentSourceFile()), signal);

    // Every effect's file is kept, so the next render reuses them all.
    auto& effects = *clip->getClipEffects();

    for (auto* e : effects.getEffects())
        EXPECT_TRUE (e->getOutputFile().getFile().existsAsFile());

    auto job = effects.createRenderJob (AudioFile (engine, folder.getChildFile ("again.wav")),
                                        AudioFile (engine, clip->getOriginalSourceFile()));
    auto* chain = dynamic_cast<AggregateJob*> (job.get());
    ASSERT_NE (chain, nullptr);
    EXPECT_EQ (chain->getJobCount(), 0);
    job->cancelJob();
}

TEST_F (ClipEffectsTest, AChainThatCannotRenderIsReportedAsFailed)
{
    // Nothing can be written where the edit keeps its renders.
    const auto tempDir = edit->getTempDirectory (false);
    tempDir.deleteRecursively();
    tempDir.replaceWithText ("in the way");

    auto* clip = addClip (writeWav ("source.wav", makeSignal (4410, 0)), { "invert" });
    ASSERT_NE (clip, nullptr);

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return clip->hasRenderFailed(); }, 30000));
    EXPECT_EQ (clip->getRenderJob(), nullptr);
    EXPECT_FALSE (clip->getCurrentSourceFile().existsAsFile());
    EXPECT_EQ (tempDir.loadFileAsString(), "in the way");
}

TEST_F (ClipEffectsTest, AChangedSourceFileIsRenderedAgain)
{
    const auto first = makeSignal (20000, 0);
    const auto sourceFile = writeWav ("source.wav", first);
    auto* clip = addClip (sourceFile, { "invert", "reverse" });
    ASSERT_NE (clip, nullptr);
    ASSERT_TRUE (waitForRender (*clip));

    const auto firstRender = clip->getCurrentSourceFile();
    const auto firstHash = clip->getContentHash();
    const auto firstEffectFile = clip->getClipEffects()->getEffects()[0]->getOutputFile();

    // The same path with new audio (a re-recorded take, an edited source, a new comp).
    const auto second = makeSignal (20000, 3);
    writeWav ("source.wav", second);
    sourceFile.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5.0));
    engine.getAudioFileManager().checkFileForChanges (AudioFile (engine, sourceFile));

    EXPECT_NE (clip->getContentHash(), firstHash);
    EXPECT_NE (clip->getClipEffects()->getEffects()[0]->getOutputFile(), firstEffectFile);

    clip->changed();
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return clip->getCurrentSourceFile() != firstRender; }));
    ASSERT_TRUE (waitForRender (*clip));
    EXPECT_FALSE (clip->hasRenderFailed());
    expectReversedInverse (readAudioFile (clip->getCurrentSourceFile()), second);
}

TEST_F (ClipEffectsTest, AnotherSourceFileGivesTheEffectsOtherFiles)
{
    const auto first = writeWav ("first.wav", makeSignal (4410, 0));
    const auto second = writeWav ("second.wav", makeSignal (4410, 1));
    auto* clip = addClip (first, { "invert" }, false);
    ASSERT_NE (clip, nullptr);
    auto& effects = *clip->getClipEffects();
    const auto before = effects.getEffects()[0]->getOutputFile();
    const auto hashBefore = effects.getCurrentChainHash();

    // A take switch or a new comp points the clip at another file.
    clip->state.setProperty (IDs::source, second.getFullPathName(), nullptr);
    ASSERT_EQ (clip->getOriginalSourceFile(), second);

    EXPECT_NE (effects.getCurrentChainHash(), hashBefore);
    EXPECT_NE (effects.getEffects()[0]->getOutputFile(), before);
}

TEST_F (ClipEffectsTest, EditsSettleBeforeTheEffectsAreInvalidatedAndAHoldDefersIt)
{
    auto* clip = addClip (writeWav ("source.wav", makeSignal (4410, 0)), { "normalise" }, false);
    ASSERT_NE (clip, nullptr);
    auto& effects = *clip->getClipEffects();
    auto& effect = *effects.getEffects()[0];
    Counter counter;
    effects.addListener (&counter);

    const auto before = effect.getOutputFile();

    for (auto level : { -1.0, -2.0, -3.0 })
        effect.state.setProperty (IDs::level, level, nullptr);

    EXPECT_EQ (effect.destination, before) << "nothing is forgotten before the edits settle";
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return counter.invalidated > 0; }));
    quellmark::testing::runDispatchLoopFor (700);
    EXPECT_EQ (counter.invalidated, 1);
    EXPECT_TRUE (effect.destination.isNull());
    EXPECT_NE (effect.getOutputFile(), before);

    {
        ClipEffects::RenderHold hold (effects);
        EXPECT_EQ (effects.getRenderHoldCount(), 1);
        effect.state.setProperty (IDs::level, -4.0, nullptr);
        quellmark::testing::runDispatchLoopFor (1200);
        EXPECT_EQ (counter.invalidated, 1);
    }

    EXPECT_EQ (effects.getRenderHoldCount(), 0);
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return counter.invalidated == 2; }));
    effects.removeListener (&counter);
}

TEST_F (ClipEffectsTest, MovingTheClipKeepsTheFilesWhileSpeedOrLoopChangesForgetThem)
{
    auto* clip = addClip (writeWav ("source.wav", makeSignal (44100, 0)), { "invert" }, false);
    ASSERT_NE (clip, nullptr);
    auto& effects = *clip->getClipEffects();
    auto& effect = *effects.getEffects()[0];

    struct Case { juce::Identifier property; juce::var value; bool forgets; };

    const Case cases[] =
    {
        { IDs::start, 1.0, false }, { IDs::length, 0.5, false }, { IDs::offset, 0.25, false },
        { IDs::speed, 2.0, true }, { IDs::loopStart, 0.1, true }, { IDs::loopLength, 0.2, true },
        { IDs::loopStartBeats, 0.5, true }, { IDs::loopLengthBeats, 1.0, true }, { IDs::autoTempo, true, true }
    };

    for (auto& c : cases)
    {
        const auto before = effect.getOutputFile();
        effects.getUsedRange();
        effects.chainHash = 1234;

        clip->state.setProperty (c.property, c.value, nullptr);
        EXPECT_EQ (effects.chainHash, -1) << c.property.toString();

        if (c.forgets)
            EXPECT_TRUE (runDispatchLoopUntil ([&] { return effect.destination.isNull(); })) << c.property.toString();
        else
            EXPECT_EQ (effect.destination, before) << c.property.toString();
    }
}

TEST_F (ClipEffectsTest, OffTheMessageThreadTheChainHashComesOnlyFromTheCache)
{
    auto* clip = addClip (writeWav ("source.wav", makeSignal (4410, 0)), { "invert" }, false);
    ASSERT_NE (clip, nullptr);
    auto& effects = *clip->getClipEffects();

    const auto hashOnAWorker = [&effects]
    {
        juce::int64 h = -2;
        std::thread ([&] { h = effects.getCurrentChainHash(); }).join();
        return h;
    };

    effects.forgetAllOutputs();
    EXPECT_EQ (hashOnAWorker(), 0);
    EXPECT_EQ (effects.chainHash.load(), -1) << "the effects' state is the message thread's";

    const auto hash = effects.getCurrentChainHash();
    ASSERT_NE (hash, 0);
    EXPECT_EQ (hashOnAWorker(), hash);
}

TEST_F (ClipEffectsTest, AddingRemovingOrReorderingEffectsForgetsEveryFile)
{
    auto* clip = addClip (writeWav ("source.wav", makeSignal (4410, 0)), { "invert", "reverse" }, false);
    ASSERT_NE (clip, nullptr);
    auto& effects = *clip->getClipEffects();
    Counter counter;
    effects.addListener (&counter);
    auto effectsTree = clip->state.getChildWithName (IDs::EFFECTS);

    auto allForgotten = [&]
    {
        for (auto* e : effects.getEffects())
            if (! e->destination.isNull())
                return false;

        return true;
    };

    auto computeAll = [&]
    {
        for (auto* e : effects.getEffects())
            e->getOutputFile();
    };

    computeAll();
    effectsTree.appendChild (ClipEffect::makeEffectTree (ClipEffectKind::invert), nullptr);
    EXPECT_EQ (counter.added, 1);
    EXPECT_TRUE (allForgotten());

    computeAll();
    effectsTree.moveChild (0, 2, nullptr);
    EXPECT_EQ (counter.reordered, 1);
    EXPECT_TRUE (allForgotten());
    EXPECT_EQ (ClipEffect::kindOfTree (effects.getEffects()[0]->state), ClipEffectKind::reverse);

    computeAll();
    effectsTree.removeChild (0, nullptr);
    EXPECT_EQ (counter.removed, 1);
    EXPECT_EQ (effects.getEffects().size(), 2);
    EXPECT_TRUE (allForgotten());

    effects.removeListener (&counter);
}
