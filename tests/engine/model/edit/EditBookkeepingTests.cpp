#include "engine/model/automation/ModifierTimer.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/plugins/PluginList.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimecodeDisplayFormat.h"
#include "engine/model/edit/TimeSigSetting.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <thread>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    struct EditBookkeepingTests  : public ::testing::Test
    {
        quellmark::testing::TestEngine testEngine;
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
    quellmark::testing::TestEngine testEngine;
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
    ASSERT_TRUE (a != nullptr && b != nullptr && byUser != nullptr);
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

namespace
{
    struct RecordingTimer  : public ModifierTimer
    {
        RecordingTimer (juce::String n, juce::StringArray& l) : name (n), log (l) {}

        void onBlockStart (double editTimeSeconds, int numFrames) override
        {
            log.add (name + " " + juce::String (editTimeSeconds) + " " + juce::String (numFrames));
        }

        juce::String name;
        juce::StringArray& log;
    };
}

TEST_F (EditBookkeepingTests, ModifierTimersRunInRegistrationOrderUntilUnregistered)
{
    juce::StringArray log;
    RecordingTimer a ("a", log), b ("b", log), never ("never", log);

    edit->registerModifierTimer (a);
    edit->registerModifierTimer (b);
    edit->registerModifierTimer (a);          // a second registration is a second entry
    edit->unregisterModifierTimer (never);    // not registered: nothing happens

    edit->advanceModifierTimers (timeFromSeconds (1.5), 64);
    EXPECT_EQ (log, juce::StringArray ({ "a 1.5 64", "b 1.5 64", "a 1.5 64" }));

    log.clear();
    edit->unregisterModifierTimer (a);        // first occurrence only
    edit->advanceModifierTimers (timeFromSeconds (2.0), 32);
    EXPECT_EQ (log, juce::StringArray ({ "b 2 32", "a 2 32" }));

    log.clear();
    edit->unregisterModifierTimer (a);
    edit->unregisterModifierTimer (b);
    edit->advanceModifierTimers (timeFromSeconds (3.0), 32);
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (EditBookkeepingTests, AdvancingModifierTimersNeverWaitsForTheLock)
{
    // One thread sits inside the advance, holding the timers' lock; a second advance
    // from another thread must skip its block rather than wait.
    struct BlockingTimer  : public ModifierTimer
    {
        void onBlockStart (double, int) override
        {
            if (++calls == 1)
            {
                entered.signal();
                release.wait (5000);
            }
        }

        std::atomic<int> calls { 0 };
        juce::WaitableEvent entered, release;
    };

    BlockingTimer blocker;
    edit->registerModifierTimer (blocker);

    std::thread holder ([this] { edit->advanceModifierTimers (timeFromSeconds (1.0), 64); });
    ASSERT_TRUE (blocker.entered.wait (5000));

    edit->advanceModifierTimers (timeFromSeconds (1.0), 64);
    EXPECT_EQ (blocker.calls.load(), 1);      // skipped, not queued behind the holder

    blocker.release.signal();
    holder.join();

    edit->advanceModifierTimers (timeFromSeconds (2.0), 64);
    EXPECT_EQ (blocker.calls.load(), 2);      // the lock is free again
    edit->unregisterModifierTimer (blocker);
}

TEST_F (EditBookkeepingTests, TimecodeFormatChangesAreStoredWithoutUndo)
{
    for (auto type : { TimecodeType::seconds, TimecodeType::fps25, TimecodeType::barsBeats })
    {
        edit->changeTimecodeFormat ({ type });
        EXPECT_EQ (edit->state[IDs::timecodeFormat].toString(), getTimecodeTypeWord (type));
    }

    EXPECT_FALSE (edit->getUndoManager().canUndo());
}

namespace
{
    struct StateCountingPlugin  : public Plugin
    {
        explicit StateCountingPlugin (Edit& e)  : Plugin ({ e, juce::ValueTree (IDs::PLUGIN) }) {}
        juce::String getPluginType() override           { return "stateCounting"; }
        void flushPluginStateToValueTree() override     { ++numFlushes; }
        int numFlushes = 0;
    };
}

TEST_F (EditBookkeepingTests, ChangedPluginStatesAreFlushedOnceAndMarkTheEditChanged)
{
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); }));
    juce::ReferenceCountedObjectPtr<StateCountingPlugin> changed (new StateCountingPlugin (*edit)),
                                                         unchanged (new StateCountingPlugin (*edit));
    edit->resetChangedStatus();

    edit->flushPluginState (*unchanged);
    EXPECT_EQ (unchanged->numFlushes, 0);

    edit->notePluginStateChanged (*changed);
    edit->notePluginStateChanged (*changed);
    EXPECT_FALSE (edit->hasChanged());
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([this] { return edit->hasChanged(); }));

    edit->flushPluginState (*changed);
    edit->flushPluginState (*changed);
    EXPECT_EQ (changed->numFlushes, 1);

    // Saving empties the list too: a later single flush finds nothing to write.
    edit->notePluginStateChanged (*changed);
    edit->flushState();
    edit->flushPluginState (*changed);
    EXPECT_EQ (changed->numFlushes, 1);
}
