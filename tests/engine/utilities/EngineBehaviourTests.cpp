#include <gtest/gtest.h>

#include "engine/model/edit/Edit.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/EngineBehaviour.h"
#include "tests/common/TestEngine.h"

namespace quellmark::engine
{

TEST (EngineBehaviour, defaultsAreTheEnginesOwnPolicies)
{
    EngineBehaviour behaviour;

    auto limits = behaviour.getEditLimits();
    EXPECT_EQ (limits.maxNumTracks, 400);
    EXPECT_EQ (limits.maxClipsInTrack, 1500);
    EXPECT_EQ (limits.maxPluginsOnClip, 5);
    EXPECT_EQ (limits.maxPluginsOnTrack, 16);
    EXPECT_EQ (limits.maxNumMasterPlugins, 4);

    auto meters = behaviour.getLevelMeterSettings();
    EXPECT_EQ (meters.maxPeakAgeMs, 2000);
    EXPECT_FLOAT_EQ (meters.decaySpeedDbPerSecond, 48.0f);

    // Setters of the default keep nothing: the answers stay the defaults.
    behaviour.setLevelMeterSettings ({ 10, 1.0f });
    behaviour.setMiddleCOctave (3);
    behaviour.setRemapAudioOnTempoChange (false);
    behaviour.setUseMidiInputTimestamps (false);
    EXPECT_EQ (behaviour.getLevelMeterSettings().maxPeakAgeMs, 2000);
    EXPECT_EQ (behaviour.getMiddleCOctave(), 4);

    EXPECT_TRUE (behaviour.remapAudioOnTempoChange());
    EXPECT_TRUE (behaviour.remapAutoTempoOnTempoChange());
    EXPECT_TRUE (behaviour.remapMidiOnTempoChange());
    EXPECT_TRUE (behaviour.remapPluginAutomationOnTempoChange());
    EXPECT_TRUE (behaviour.useMidiInputTimestamps());
    EXPECT_TRUE (behaviour.openDevicesAtStartup());
    EXPECT_TRUE (behaviour.beatLengthFollowsTimeSignature());

    juce::OwnedArray<juce::AudioIODeviceType> types;
    EXPECT_TRUE (behaviour.shouldCreateDefaultAudioDeviceTypes (types));
    EXPECT_TRUE (types.isEmpty());

    EXPECT_FALSE (behaviour.useMultichannelAudio());
    EXPECT_FALSE (behaviour.shouldPlayMidiGuideNotes());
    EXPECT_FALSE (behaviour.shouldAddMinimumFades());
    EXPECT_FALSE (behaviour.isPluginDisabled ("VST3-Something"));
    EXPECT_FALSE (behaviour.disablePlaybackGraphOption (44100.0));
    EXPECT_EQ (behaviour.getNewNoteColour(), 0);
    EXPECT_EQ (behaviour.getDefaultLoopedSequenceType(), 0);
    EXPECT_EQ (behaviour.findCustomPluginType ("anything"), nullptr);

    auto clipDefaults = behaviour.getClipDefaults();
    EXPECT_TRUE (clipDefaults.useProxyFile);
    EXPECT_EQ (static_cast<int> (clipDefaults.resamplingQuality), 0);

    auto surfaces = behaviour.getControlSurfacesToCreate();
    for (bool wanted : { surfaces.mackieMCU, surfaces.mackieC4, surfaces.iconProG2, surfaces.tranzport,
                         surfaces.alphaTrack, surfaces.remoteSL, surfaces.notConsulted, surfaces.automap })
        EXPECT_TRUE (wanted);
}

TEST (EngineBehaviour, audioUsesEveryProcessorAndNeverFewerThanOne)
{
    EngineBehaviour behaviour;
    EXPECT_EQ (behaviour.getNumberOfCPUsToUseForAudio(), std::max (1, juce::SystemStats::getNumCpus()));
    EXPECT_GE (behaviour.getNumberOfCPUsToUseForAudio(), 1);
}

TEST (EngineBehaviour, pluginsLoadUnlessTheirEditHostsNone)
{
    quellmark::testing::TestEngine testEngine;
    EngineBehaviour behaviour;

    for (auto [role, expected] : { std::pair { Edit::roleInteractive, true },
                                   std::pair { Edit::roleRendering, true },
                                   std::pair { Edit::roleInspecting, false } })
    {
        auto edit = testEngine.createEdit (juce::ValueTree (IDs::EDIT), role);
        VolumeAndPanPlugin::Ptr plugin (new VolumeAndPanPlugin ({ *edit, VolumeAndPanPlugin::create(), true }, false));
        EXPECT_EQ (behaviour.shouldLoadPlugin (*plugin), expected) << (int) role;
    }
}

} // namespace quellmark::engine
