#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/plugins/PluginList.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/engine/model/edit/EditTestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct EditBookkeepingTests  : public ::testing::Test
    {
        quellmark::testing::EditTestEngine testEngine;
        std::unique_ptr<Edit> edit = testEngine.createEdit();
    };
}

TEST_F (EditBookkeepingTests, AuxBusNamesAreKeptShortAndRemovedWhenEmptied)
{
    auto names = edit->getAuxBusNamesState();
    ASSERT_TRUE (names.isValid());

    edit->setAuxBusName (3, "");
    EXPECT_EQ (names.getNumChildren(), 0);     // nothing to remove, nothing made

    edit->setAuxBusName (3, "abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_EQ (edit->getAuxBusName (3), "abcdefghijklmnopqrst");
    ASSERT_EQ (names.getNumChildren(), 1);
    EXPECT_TRUE (names.getChild (0).hasType (IDs::NAME));
    EXPECT_EQ ((int) names.getChild (0)[IDs::bus], 3);
    EXPECT_EQ (edit->getAuxBusName (4), "");

    edit->setAuxBusName (3, "Reverb");
    EXPECT_EQ (edit->getAuxBusName (3), "Reverb");
    EXPECT_EQ (names.getNumChildren(), 1);
    EXPECT_FALSE (edit->getUndoManager().canUndo());

    edit->setAuxBusName (3, "");
    EXPECT_EQ (names.getNumChildren(), 0);
    EXPECT_EQ (edit->getAuxBusName (3), "");
}

TEST_F (EditBookkeepingTests, CountInFollowsTheSettingAndTheFirstTimeSignature)
{
    auto timeSig = edit->getTempoSequence().getTimeSig (0);
    ASSERT_NE (timeSig, nullptr);
    timeSig->numerator = 7;
    timeSig->denominator = 8;

    auto& storage = testEngine.engine.getPropertyStorage();
    EXPECT_EQ (edit->getCountInBeats(), 0);     // unset

    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 7 }, { 2, 14 }, { 3, 2 }, { 4, 1 }, { 5, 0 }, { -1, 0 } };

    for (auto [mode, beats] : cases)
    {
        storage.setSetting (SettingID::countInMode, mode);
        EXPECT_EQ (edit->getCountInBeats(), beats) << mode;
    }
}

TEST_F (EditBookkeepingTests, MasterFaderAndPanAreLimitedToTheirRanges)
{
    auto master = edit->getMasterVolumePlugin();
    ASSERT_NE (master, nullptr);

    edit->setMasterPanPosition (-0.25f);
    EXPECT_FLOAT_EQ (master->panParam->getCurrentValue(), -0.25f);
    EXPECT_FLOAT_EQ (master->pan.get(), -0.25f);

    edit->setMasterPanPosition (3.0f);
    EXPECT_FLOAT_EQ (master->panParam->getCurrentValue(), 1.0f);

    edit->setMasterFaderPosition (0.5f);
    EXPECT_FLOAT_EQ (master->volParam->getCurrentValue(), 0.5f);
}

TEST (EditLowLatencyPlugins, OnlyPluginsSwitchedOffForLowLatencyComeBackOn)
{
    quellmark::testing::EditTestEngine testEngine;
    juce::ValueTree state (IDs::EDIT);
    state.appendChild (juce::ValueTree (IDs::TRACK), nullptr);
    state.appendChild (juce::ValueTree (IDs::TRACK), nullptr);
    auto edit = testEngine.createEdit (state);

    for (auto track : getClipTracks (*edit))
        if (auto audioTrack = dynamic_cast<AudioTrack*> (track))
            audioTrack->pluginList.addDefaultTrackPlugins (false);

    auto plugins = getAllPlugins (*edit, false);
    ASSERT_GE (plugins.size(), 3);
    auto a = plugins[0], b = plugins[1], byUser = plugins[2];
    byUser->setEnabled (false);

    edit->setPluginsDisabledForLowLatency ({ a->itemID });
    EXPECT_FALSE (a->isEnabled());
    EXPECT_TRUE (b->isEnabled());

    edit->setPluginsDisabledForLowLatency ({ b->itemID });
    EXPECT_TRUE (a->isEnabled());
    EXPECT_FALSE (b->isEnabled());

    edit->setPluginsDisabledForLowLatency ({});
    EXPECT_TRUE (b->isEnabled());
    EXPECT_FALSE (byUser->isEnabled());     // switched off by the user, not for low latency
}
