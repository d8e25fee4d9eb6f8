#include "engine/model/clips/WaveAudioClip.h"
#include "engine/midi/MidiUtilities.h"
#include "engine/midi/PatternGenerator.h"
#include "engine/plugins/PluginList.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/MidiIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    WaveAudioClip* addAudioClip (TestEdit& fixture, juce::ValueTree v = juce::ValueTree (IDs::AUDIOCLIP))
    {
        return dynamic_cast<WaveAudioClip*> (insertClipWithState (*fixture.owner, v, "Audio", TrackItem::Type::wave,
                                                                  { { TimePosition(), TimePosition::fromUnits (4.0) }, {} },
                                                                  DeleteExistingClips::no));
    }

    juce::ValueTree clipStateWith (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
    {
        juce::ValueTree v (IDs::AUDIOCLIP);

        for (auto& [id, value] : properties)
            v.setProperty (id, value, nullptr);

        return v;
    }

    // What a caller reads of the clip, by name, so that tables can list expectations.
    juce::var readValue (AudioClipBase& c, const juce::String& what)
    {
        if (what == "gain")             return c.getGainDb();
        if (what == "pan")              return c.getPan();
        if (what == "mute")             return c.isMuted();
        if (what == "channels")         return c.state[IDs::channels].toString().isEmpty() ? juce::var ("L R") : c.state[IDs::channels];
        if (what == "left")             return c.isLeftChannelOn();
        if (what == "right")            return c.isRightChannelOn();
        if (what == "fadeIn")           return c.getFadeIn().inUnits();
        if (what == "fadeOut")          return c.getFadeOut().inUnits();
        if (what == "fadeInType")       return c.getFadeInType();
        if (what == "fadeOutType")      return c.getFadeOutType();
        if (what == "autoCrossfade")    return c.getAutoCrossfade();
        if (what == "fadeInBehaviour")  return c.getFadeInBehaviour();
        if (what == "fadeOutBehaviour") return c.getFadeOutBehaviour();
        if (what == "looping")          return c.isLooping();
        if (what == "resampling")       return getResamplingQualityWord (c.getResamplingQuality());
        if (what == "proxyAllowed")     return c.usesProxy();
        if (what == "transpose")        return c.getTransposeSemiTones();
        if (what == "pitchChange")      return c.getPitchChange();
        if (what == "beatSensitivity")  return c.getBeatSensitivity();
        if (what == "stretchMode")      return c.getStretchMode();
        if (what == "options")          return c.getElastiqueProOptions().toString();
        if (what == "autoPitch")        return c.getAutoPitch();
        if (what == "autoPitchMode")    return c.getAutoPitchMode();
        if (what == "autoTempo")        return c.getAutoTempo();
        if (what == "warpTime")         return c.getWarpTime();
        if (what == "isReversed")       return c.getIsReversed();
        if (what == "autoDetectBeats")  return c.getAutoDetectBeats();
        if (what == "effectsVisible")   return c.areEffectsVisible();
        ADD_FAILURE() << "unknown value " << what;
        return {};
    }

    void waitUntilProxyCheckIdle (AudioClipBase& c)
    {
        ASSERT_TRUE (runDispatchLoopUntil ([&c] { return ! c.isProxyCheckPending(); }));
    }
}

TEST (AudioClipBase, AFreshClipHasTheDefaultOfEveryProperty)
{
    TestEdit fixture;
    auto* clip = addAudioClip (fixture);
    ASSERT_NE (clip, nullptr);

    const std::pair<const char*, juce::var> defaults[] =
    {
        { "gain", 0.0f }, { "pan", 0.0f }, { "mute", false }, { "channels", "L R" },
        { "left", true }, { "right", true },
        { "fadeIn", 0.0 }, { "fadeOut", 0.0 }, { "fadeInType", 1 }, { "fadeOutType", 1 },
        { "autoCrossfade", false }, { "fadeInBehaviour", 0 }, { "fadeOutBehaviour", 0 },
        { "looping", false }, { "resampling", "lagrange" }, { "proxyAllowed", true },
        { "transpose", 0.0f }, { "pitchChange", 0.0f }, { "beatSensitivity", 0.5f },
        { "stretchMode", 0 }, { "options", "1/0/0/0/64" }, { "autoPitch", false },
        { "autoPitchMode", 0 }, { "autoTempo", false }, { "warpTime", false },
        { "isReversed", false }, { "autoDetectBeats", false }, { "effectsVisible", false },
    };

    for (auto& [what, expected] : defaults)
        EXPECT_EQ (readValue (*clip, what), expected) << what;

    EXPECT_TRUE (clip->state.getChildWithName (IDs::LOOPINFO).isValid());
    EXPECT_EQ (clip->getDefaultColour(), juce::Colour (0xffff0000));
}

TEST (AudioClipBase, OddOrOldValuesInATreeAreRepairedWhenTheClipIsBuilt)
{
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<juce::Identifier, juce::var>> stored;
        const char* value;
        juce::var expected;
    };

    const Case cases[] =
    {
        { "empty channels mean stereo",         { { IDs::channels, "" } },                                   "channels",    "L R" },
        { "left only",                          { { IDs::channels, "l" } },                                  "right",       false },
        { "right only",                         { { IDs::channels, "r" } },                                  "left",        false },
        { "unknown words are skipped",          { { IDs::channels, "R banana" } },                           "left",        false },
        { "old stretch switch with mode 3",     { { IDs::timeStretch, true }, { IDs::stretchMode, 3 } },     "stretchMode", 6 },
        { "old stretch switch off",             { { IDs::timeStretch, false }, { IDs::stretchMode, 3 } },    "stretchMode", 0 },
        { "retired mode 11",                    { { IDs::elastiqueMode, 11 } },                              "stretchMode", 6 },
        { "retired mode 1",                     { { IDs::elastiqueMode, 1 } },                               "stretchMode", 6 },
        { "Melodyne stays",                     { { IDs::elastiqueMode, 5 } },                               "stretchMode", 5 },
        { "mode 7 stays",                       { { IDs::elastiqueMode, 7 } },                               "stretchMode", 7 },
        { "pan beyond the right edge",          { { IDs::pan, 1.7f } },                                      "pan",         1.0f },
        { "pan beyond the left edge",           { { IDs::pan, -4.0f } },                                     "pan",         -1.0f },
        { "unknown resampling word",            { { IDs::resamplingQuality, "cubic" } },                     "resampling",  "lagrange" },
        { "known resampling word",              { { IDs::resamplingQuality, "sincBest" } },                  "resampling",  "sincBest" },
        { "options with a wrong version",       { { IDs::elastiqueOptions, "2/1/1/1/3" } },                  "options",     "1/0/0/0/64" },
        { "options with too few parts",         { { IDs::elastiqueOptions, "1/1/1" } },                      "options",     "1/0/0/0/64" },
        { "options that read",                  { { IDs::elastiqueOptions, "1/1/0/2/16" } },                 "options",     "1/1/0/1/16" },
    };

    for (auto& c : cases)
    {
        TestEdit fixture;
        auto* clip = addAudioClip (fixture, clipStateWith (c.stored));
        ASSERT_NE (clip, nullptr) << c.what;
        EXPECT_EQ (readValue (*clip, c.value), c.expected) << c.what;
    }
}

TEST (AudioClipBase, GainAndPanAreKeptInTheirRanges)
{
    struct Case { float gainIn, gainStored, panIn, panStored; };

    const Case cases[] =
    {
        { 40.0f, 24.0f,     0.005f,  0.0f },
        { -200.0f, -100.0f, -0.009f, 0.0f },
        { -6.0f, -6.0f,     0.5f,    0.5f },
        { 24.0f, 24.0f,     3.0f,    1.0f },
        { 0.0f, 0.0f,       -1.5f,   -1.0f },
    };

    TestEdit fixture;
    auto* clip = addAudioClip (fixture);
    ASSERT_NE (clip, nullptr);

    for (auto& c : cases)
    {
        clip->setGainDecibels (c.gainIn);
        clip->setPanPosition (c.panIn);
        EXPECT_FLOAT_EQ (static_cast<float> (clip->state[IDs::gain]), c.gainStored) << c.gainIn;
        EXPECT_FLOAT_EQ (static_cast<float> (clip->state[IDs::pan]), c.panStored) << c.panIn;
    }
}

TEST (AudioClipBase, TheTwoChannelsCanNeverBothBeSwitchedOff)
{
    TestEdit fixture;
    auto* clip = addAudioClip (fixture);
    ASSERT_NE (clip, nullptr);
    auto& um = fixture.edit->getUndoManager();

    um.beginNewTransaction();
    clip->setLeftChannelOn (false);
    EXPECT_EQ (clip->state[IDs::channels].toString(), "R");
    EXPECT_FALSE (clip->isLeftChannelOn());
    EXPECT_TRUE (clip->isRightChannelOn());

    // The right channel was the only one left, so the left one comes back.
    um.beginNewTransaction();
    clip->setRightChannelOn (false);
    EXPECT_EQ (clip->state[IDs::channels].toString(), "L");
    EXPECT_TRUE (clip->isLeftChannelOn());
    EXPECT_FALSE (clip->isRightChannelOn());

    um.beginNewTransaction();
    clip->setRightChannelOn (true);
    EXPECT_EQ (clip->state[IDs::channels].toString(), "L R");

    um.undo();
    EXPECT_EQ (clip->state[IDs::channels].toString(), "L");
    EXPECT_FALSE (clip->isRightChannelOn());
}

TEST (AudioClipBase, StretchingIsOnlyNeededWhenTheClipIsPitchedOrFollowsTheEdit)
{
    struct Case { const char* what; std::initializer_list<std::pair<juce::Identifier, juce::var>> stored; int effective; };

    const Case cases[] =
    {
        { "nothing set",        {},                                             0 },
        { "pitched",            { { IDs::pitchChange, 0.5f } },                 6 },
        { "auto-tempo",         { { IDs::autoTempo, true } },                   6 },
        { "auto-pitch",         { { IDs::autoPitch, true } },                   6 },
        { "a stored mode wins", { { IDs::elastiqueMode, 7 }, { IDs::pitchChange, 2.0f } }, 7 },
    };

    for (auto& c : cases)
    {
        TestEdit fixture;
        auto* clip = addAudioClip (fixture, clipStateWith (c.stored));
        ASSERT_NE (clip, nullptr) << c.what;
        EXPECT_EQ (clip->getEffectiveStretchMode(), c.effective) << c.what;
    }

    TestEdit fixture;
    auto* clip = addAudioClip (fixture);
    clip->setStretchMode (10);
    EXPECT_EQ (static_cast<int> (clip->state[IDs::elastiqueMode]), 6);
}

TEST (AudioClipBase, ChangesOfTheClipRestartTheProxyCheckButViewSettingsDoNot)
{
    struct Case { const char* what; std::function<void (AudioClipBase&)> change; bool restarts; };

    const Case cases[] =
    {
        { "effects lane shown",  [] (AudioClipBase& c) { c.setEffectsVisible (true); },                                     false },
        { "auto-pitch mode",     [] (AudioClipBase& c) { c.state.setProperty (IDs::autoPitchMode, 2, nullptr); },         false },
        { "gain",                [] (AudioClipBase& c) { c.setGainDecibels (-3.0f); },                                   true },
        { "channels",            [] (AudioClipBase& c) { c.setLeftChannelOn (false); },                                  true },
        { "mute",                [] (AudioClipBase& c) { c.setMuted (true); },                                           true },
        { "root note",           [] (AudioClipBase& c) { c.loopInfo.setIntProperty (IDs::rootNote, 62); },                true },
        { "speed",               [] (AudioClipBase& c) { c.setSpeedRatio (2.0); },                                       true },
        { "proxies not allowed", [] (AudioClipBase& c) { c.setProxyAllowed (false); c.setGainDecibels (-3.0f); },           false },
    };

    for (auto& c : cases)
    {
        TestEdit fixture;
        auto* clip = addAudioClip (fixture);
        ASSERT_NE (clip, nullptr);
        waitUntilProxyCheckIdle (*clip);

        c.change (*clip);
        EXPECT_EQ (clip->isProxyCheckPending(), c.restarts) << c.what;
    }
}

TEST (AudioClipBase, ChangingTheChannelsTextUpdatesTheActiveChannels)
{
    TestEdit fixture;
    auto* clip = addAudioClip (fixture);
    ASSERT_NE (clip, nullptr);

    fixture.edit->getUndoManager().beginNewTransaction();
    clip->state.setProperty (IDs::channels, "r", &fixture.edit->getUndoManager());
    EXPECT_FALSE (clip->isLeftChannelOn());

    fixture.edit->getUndoManager().undo();
    EXPECT_TRUE (clip->isLeftChannelOn());
    EXPECT_TRUE (clip->isRightChannelOn());
}

TEST (AudioClipBase, CopyingFromAnUnloopedClipRemovesTheLoopAndTakesTheLoopInfo)
{
    TestEdit fixture;
    auto* looped = addAudioClip (fixture, clipStateWith ({ { IDs::loopLength, 2.0 } }));
    auto* plain = addAudioClip (fixture, clipStateWith ({ { IDs::gain, -12.0f }, { IDs::channels, "l" },
                                                          { IDs::beatSensitivity, 0.8f }, { IDs::resamplingQuality, "sincFast" } }));
    ASSERT_NE (looped, nullptr);
    ASSERT_NE (plain, nullptr);
    ASSERT_TRUE (looped->isLooping());
    plain->loopInfo.setIntProperty (IDs::rootNote, 64);

    looped->copyPropertiesFrom (*plain);

    EXPECT_FALSE (looped->isLooping());
    EXPECT_FLOAT_EQ (looped->getGainDb(), -12.0f);
    EXPECT_FALSE (looped->isRightChannelOn());
    EXPECT_FLOAT_EQ (looped->getBeatSensitivity(), 0.8f);
    EXPECT_EQ (looped->getResamplingQuality(), ResamplingQuality::sincFast);
    EXPECT_EQ (looped->loopInfo.getRootNote(), 64);
}

TEST (AudioClipBase, PitchChoicesNameTheNotesOnceTheRootIsKnown)
{
    TestEdit fixture;
    auto* melodyne = addAudioClip (fixture, clipStateWith ({ { IDs::elastiqueMode, 5 } }));
    ASSERT_NE (melodyne, nullptr);

    const auto unnamed = melodyne->getPitchMenuTexts();
    ASSERT_EQ (unnamed.size(), 25);
    EXPECT_EQ (unnamed[0], "+12");
    EXPECT_EQ (unnamed[12], "0");
    EXPECT_EQ (unnamed[24], "-12");

    auto* clip = addAudioClip (fixture);
    ASSERT_NE (clip, nullptr);
    clip->loopInfo.setIntProperty (IDs::rootNote, 60);

    const auto named = clip->getPitchMenuTexts();
    ASSERT_EQ (named.size(), 49);
    EXPECT_EQ (named[0], "+24 : " + getPitchClassName (0));
    EXPECT_EQ (named[22], "+2 : " + getPitchClassName (2));
    EXPECT_EQ (named[24], "0 : " + getPitchClassName (0));
    EXPECT_EQ (named[25], "-1 : " + getPitchClassName (11));

    const auto roots = AudioClipBase::getRootNoteMenuTexts();
    ASSERT_EQ (roots.size(), 13);
    EXPECT_EQ (roots[0], "<None>");
    EXPECT_EQ (roots[12], getPitchClassName (11));
}

TEST (AudioClipBase, PropertiesPluginsAndGeneratorSurviveASaveAndLoad)
{
    juce::String saved;

    {
        TestEdit fixture;
        auto* clip = addAudioClip (fixture);
        ASSERT_NE (clip, nullptr);

        clip->setGainDecibels (-4.5f);
        clip->setPanPosition (-0.25f);
        clip->setMuted (true);
        clip->setRightChannelOn (false);
        clip->setResampling (ResamplingQuality::sincMedium);
        clip->setStretchMode (7);
        clip->setEffectsVisible (true);
        clip->setProxyAllowed (false);

        TimeStretcher::ElastiqueProOptions options;
        options.preserveFormants = true;
        options.peakPitchOrder = 32;
        clip->setElastiqueProOptions (options);

        for (auto& [id, value] : { std::pair<juce::Identifier, juce::var> { IDs::fadeInType, 3 }, { IDs::fadeOutType, 4 },
                                   { IDs::autoCrossfade, true }, { IDs::fadeInBehaviour, 1 }, { IDs::fadeOutBehaviour, 1 },
                                   { IDs::transpose, -3 }, { IDs::pitchChange, 1.5f }, { IDs::beatSensitivity, 0.25f },
                                   { IDs::autoPitch, true }, { IDs::autoPitchMode, 1 }, { IDs::autoDetectBeats, true } })
            clip->state.setProperty (id, value, &fixture.edit->getUndoManager());

        ASSERT_NE (clip->getPluginList()->insertPlugin (VolumeAndPanPlugin::create(), -1), nullptr);
        EXPECT_EQ (clip->getAllPlugins().size(), 1);
        EXPECT_EQ (clip->getPluginList()->getOwnerClip(), clip);
        ASSERT_NE (clip->getPatternGenerator(), nullptr);

        saved = clip->state.toXmlString();
    }

    TestEdit fixture;
    auto* clip = addAudioClip (fixture, juce::ValueTree::fromXml (saved));
    ASSERT_NE (clip, nullptr);

    const std::pair<const char*, juce::var> expected[] =
    {
        { "gain", -4.5f }, { "pan", -0.25f }, { "mute", true }, { "channels", "L" }, { "right", false },
        { "resampling", "sincMedium" }, { "stretchMode", 7 }, { "effectsVisible", true },
        { "proxyAllowed", false }, { "options", "1/0/0/1/32" }, { "fadeInType", 3 }, { "fadeOutType", 4 },
        { "autoCrossfade", true }, { "fadeInBehaviour", 1 }, { "fadeOutBehaviour", 1 },
        { "transpose", -3.0f }, { "pitchChange", 1.5f }, { "beatSensitivity", 0.25f },
        { "autoPitch", true }, { "autoPitchMode", 1 }, { "autoDetectBeats", true },
    };

    for (auto& [what, value] : expected)
        EXPECT_EQ (readValue (*clip, what), value) << what;

    EXPECT_EQ (clip->getAllPlugins().size(), 1);
    EXPECT_NE (clip->getPatternGenerator(), nullptr);
}

TEST (AudioClipBase, UndoingThePatternGeneratorDeletesIt)
{
    TestEdit fixture;
    auto* clip = addAudioClip (fixture);
    ASSERT_NE (clip, nullptr);

    fixture.edit->getUndoManager().beginNewTransaction();
    ASSERT_NE (clip->getPatternGenerator(), nullptr);

    fixture.edit->getUndoManager().undo();
    EXPECT_FALSE (clip->state.getChildWithName (IDs::PATTERNGENERATOR).isValid());

    // Asking again adds it back.
    EXPECT_NE (clip->getPatternGenerator(), nullptr);
}

TEST (AudioClipBase, SwitchingWarpingOffPlaysTheOriginalSourceAgain)
{
    TestEdit fixture;
    const auto source = quellmark::testing::createTemporaryFolder ("audio-clip-base").getChildFile ("source.wav");
    auto* clip = addAudioClip (fixture, clipStateWith ({ { IDs::source, source.getFullPathName() }, { IDs::warpTime, true } }));
    ASSERT_NE (clip, nullptr);
    EXPECT_FALSE (clip->allowsClipEffects());

    clip->setCurrentSourceFile (source.getSiblingFile ("warped.wav"));
    clip->state.setProperty (IDs::warpTime, false, &fixture.edit->getUndoManager());

    EXPECT_EQ (clip->getCurrentSourceFile(), source);
    EXPECT_TRUE (clip->allowsClipEffects());
}

TEST (AudioClipBase, TheEffectChainComesAndGoesWithTheFlagsThatRuleEffectsOut)
{
    for (const auto& flag : { IDs::isReversed, IDs::warpTime })
    {
        TestEdit fixture;
        auto v = clipStateWith ({ { flag, true } });
        v.appendChild (juce::ValueTree (IDs::EFFECTS), nullptr);
        auto* clip = addAudioClip (fixture, v);
        ASSERT_NE (clip, nullptr);
        auto* um = &fixture.edit->getUndoManager();
        EXPECT_EQ (clip->getClipEffects(), nullptr) << flag.toString();

        clip->state.setProperty (flag, false, um);
        EXPECT_NE (clip->getClipEffects(), nullptr) << flag.toString();

        clip->state.setProperty (flag, true, um);
        EXPECT_EQ (clip->getClipEffects(), nullptr) << flag.toString();
    }
}
