#include "engine/audio_files/FloatAudioFormat.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/plugins/internal/FreezePointPlugin.h"
#include "engine/plugins/internal/LevelMeterPlugin.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "engine/utilities/ThreadPoolJobWithProgress.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quellmark::engine;
using quellmark::testing::runDispatchLoopUntil;

namespace
{
    juce::ValueTree makePlugin (const char* type)
    {
        return juce::ValueTree (IDs::PLUGIN, { { IDs::type, type } });
    }

    /** A track state with a meter, a volume-and-pan plugin and another meter (standing
        in for an EQ and a compressor), and a clip over the first two seconds. */
    juce::ValueTree makeTrack (const juce::String& name, const juce::String& outputTrack = {})
    {
        juce::ValueTree v (IDs::TRACK, { { IDs::name, name } });
        v.appendChild (makePlugin (LevelMeterPlugin::xmlTypeName), nullptr);
        v.appendChild (makePlugin (VolumeAndPanPlugin::xmlTypeName), nullptr);
        v.appendChild (makePlugin (LevelMeterPlugin::xmlTypeName), nullptr);

        if (outputTrack.isNotEmpty())
        {
            juce::ValueTree outputs (IDs::OUTPUTDEVICES);
            outputs.appendChild (juce::ValueTree (IDs::DEVICE, { { IDs::name, outputTrack } }), nullptr);
            v.appendChild (outputs, nullptr);
        }

        return v;
    }

    struct FreezeTest  : public ::testing::Test,
                         public quellmark::testing::TestEngine
    {
        FreezeTest() : TestEngine ("freeze") {}

        ~FreezeTest() override
        {
            edit.reset();
        }

        void load (std::initializer_list<juce::ValueTree> tracks)
        {
            juce::ValueTree state (IDs::EDIT);

            for (auto& t : tracks)
                state.appendChild (t, nullptr);

            edit = std::make_unique<Edit> (Edit::CreationOptions { engine, state });
            ASSERT_TRUE (runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); }));

            // Clips are added after loading so that they get ids of this edit.
            for (auto* t : audioTracks())
            {
                juce::ValueTree clip (IDs::MIDICLIP);
                setClipStateProperties (clip, "c", edit->createNewItemID(),
                                        { TimeRange (TimePosition(), TimePosition::fromUnits (2.0)), {} });
                t->state.appendChild (clip, nullptr);
            }

            settle();
        }

        // Lets pending freeze requests and checks run.
        void settle()
        {
            quellmark::testing::runDispatchLoopFor (50);
        }

        juce::Array<AudioTrack*> audioTracks() const
        {
            juce::Array<AudioTrack*> result;

            for (auto* t : getAllTracks (*edit))
                if (auto* at = dynamic_cast<AudioTrack*> (t))
                    result.add (at);

            return result;
        }

        AudioTrack& track (int number) const    { return *audioTracks()[number - 1]; }

        /** The plugin types of the track's chain; frozen ones marked with '*', disabled
            ones with '-'. */
        static juce::StringArray describeChain (const AudioTrack& t)
        {
            juce::StringArray result;

            for (auto* p : t.pluginList.getPlugins())
                result.add (p->getPluginType() + (p->frozen.get() ? "*" : "") + (p->isEnabled() ? "" : "-"));

            return result;
        }

        std::unique_ptr<Edit> edit;
    };
}

TEST_F (FreezeTest, GroupAndIndividualFreezesAreStoredSeparately)
{
    load ({ makeTrack ("a") });
    track (1).setFrozen (true, Track::FreezeType::groupFreeze);

    EXPECT_TRUE (track (1).state[IDs::frozen]);
    EXPECT_TRUE (track (1).isFrozen (Track::FreezeType::anyFreeze));
    EXPECT_FALSE (track (1).isFrozen (Track::FreezeType::individualFreeze));

    // A freeze request on a group-frozen track changes nothing.
    track (1).freezeTrackAsync();
    settle();
    EXPECT_FALSE (track (1).isFrozen (Track::FreezeType::individualFreeze));
    EXPECT_FALSE (track (1).hasFreezePointPlugin());
    EXPECT_FALSE (getFreezeFileForTrack (track (1)).exists());
}

TEST_F (FreezeTest, TracksFeedingAnotherTrackOrASubmixCantBeFrozen)
{
    const auto message = juce::String ("Tracks which output to another track can't themselves be frozen; instead, you should freeze the track they input into.");

    juce::ValueTree vcaFolder (IDs::FOLDERTRACK);
    vcaFolder.appendChild (makePlugin (VCAPlugin::xmlTypeName), nullptr);
    vcaFolder.appendChild (makeTrack ("in vca folder"), nullptr);

    juce::ValueTree submix (IDs::FOLDERTRACK);
    submix.appendChild (makePlugin (VolumeAndPanPlugin::xmlTypeName), nullptr);
    submix.appendChild (makeTrack ("in submix"), nullptr);

    load ({ makeTrack ("dest"), makeTrack ("feeder", "track 1"), vcaFolder, submix });

    struct Case { int trackNumber; Track::FreezeType type; bool allowed; };

    for (auto c : { Case { 2, Track::FreezeType::individualFreeze, false },
                    Case { 2, Track::FreezeType::groupFreeze, false },
                    Case { 3, Track::FreezeType::groupFreeze, true },
                    Case { 4, Track::FreezeType::groupFreeze, false } })
    {
        SCOPED_TRACE (track (c.trackNumber).getName());
        ui.infoMessages.clear();

        track (c.trackNumber).setFrozen (true, c.type);

        EXPECT_EQ (track (c.trackNumber).isFrozen (c.type), c.allowed);
        EXPECT_EQ (ui.infoMessages, c.allowed ? juce::StringArray() : juce::StringArray (message));
    }

    EXPECT_FALSE (track (2).state.hasProperty (IDs::frozenIndividually));
}

TEST_F (FreezeTest, ATrackHoldsOneFreezePointAndNoVCA)
{
    load ({ makeTrack ("a") });
    auto& list = track (1).pluginList;

    EXPECT_EQ (list.insertPlugin (makePlugin (VCAPlugin::xmlTypeName), -1), nullptr);
    EXPECT_NE (list.insertPlugin (FreezePointPlugin::create(), 0), nullptr);
    EXPECT_EQ (list.insertPlugin (FreezePointPlugin::create(), -1), nullptr);
    EXPECT_EQ (track (1).getIndexOfFreezePoint(), 0);
}

TEST_F (FreezeTest, AnIndividualFreezeRendersUpToTheFreezePointAndUnfreezingUndoesIt)
{
    struct Case
    {
        juce::var setting;  // void: setting absent
        juce::StringArray chainDuringRender, chainWhenFrozen;
    };

    const Case cases[] = {
        { 2, { "level", "volume", "freezePoint-", "level-" }, { "level*", "volume*", "freezePoint", "level" } },
        { 1, { "level", "freezePoint-", "volume-", "level-" }, { "level*", "freezePoint", "volume", "level" } },
        { {}, { "level", "freezePoint-", "volume-", "level-" }, { "level*", "freezePoint", "volume", "level" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.setting.toString());

        if (c.setting.isVoid())
            engine.getPropertyStorage().removeSetting (SettingID::freezePoint);
        else
            engine.getPropertyStorage().setSetting (SettingID::freezePoint, c.setting);

        load ({ makeTrack ("a"), makeTrack ("soloed") });
        track (2).setSolo (true);
        track (1).pluginList[2]->setEnabled (false);

        juce::StringArray chainDuringRender;
        bool soloDuringRender = true;
        ui.duringTaskWithProgressBar = [&]
        {
            chainDuringRender = describeChain (track (1));
            soloDuringRender = track (2).isSolo (false);
        };

        track (1).setFrozen (true, Track::FreezeType::individualFreeze);

        EXPECT_EQ (chainDuringRender, c.chainDuringRender);
        EXPECT_FALSE (soloDuringRender);
        EXPECT_TRUE (track (2).isSolo (false));
        EXPECT_TRUE (track (1).isFrozen (Track::FreezeType::individualFreeze));

        // The last meter was disabled by the user and stays so.
        auto frozenChain = c.chainWhenFrozen;
        frozenChain.set (3, frozenChain[3] + "-");
        EXPECT_EQ (describeChain (track (1)), frozenChain);

        // Two seconds of stereo at the device's (default) rate.
        const auto file = getFreezeFileForTrack (track (1));
        EXPECT_EQ (file.getFileName(), "trackFreeze_0_" + track (1).itemID.toString() + ".freeze");
        {
            FloatAudioFormat format;
            std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->sampleRate, 44100.0);
            EXPECT_EQ (reader->numChannels, 2u);
            EXPECT_EQ (reader->lengthInSamples, 88200);
        }

        settle();
        EXPECT_TRUE (track (1).isFrozen (Track::FreezeType::individualFreeze));

        track (1).setFrozen (false, Track::FreezeType::individualFreeze);

        EXPECT_EQ (describeChain (track (1)), juce::StringArray ({ "level", "volume", "level-" }));
        EXPECT_FALSE (file.exists());
        EXPECT_FALSE (track (1).state.getProperty (IDs::frozenIndividually));

        ui.duringTaskWithProgressBar = nullptr;
        edit.reset();
    }
}

TEST_F (FreezeTest, AFreezePointPlacedByTheUserFreezesTheTrackAndStaysAfterUnfreezing)
{
    load ({ makeTrack ("a") });
    auto& t = track (1);

    t.insertFreezePointAfterPlugin (t.pluginList[1]);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return t.isFrozen (Track::FreezeType::individualFreeze); }));

    EXPECT_EQ (describeChain (t), juce::StringArray ({ "level*", "volume*", "freezePoint", "level" }));
    EXPECT_TRUE (getFreezeFileForTrack (t).existsAsFile());

    t.setFrozen (false, Track::FreezeType::individualFreeze);
    settle();

    EXPECT_EQ (describeChain (t), juce::StringArray ({ "level", "volume", "freezePoint", "level" }));
    EXPECT_FALSE (t.isFrozen (Track::FreezeType::individualFreeze));
}

TEST_F (FreezeTest, MovingTheFreezePointRefreezesAndRemovingItUnfreezes)
{
    load ({ makeTrack ("a"), makeTrack ("b") });
    auto& t = track (1);

    t.setFrozen (true, Track::FreezeType::individualFreeze);
    settle();
    ASSERT_EQ (t.getIndexOfFreezePoint(), 1);

    // Moved past the volume plugin: the freeze follows it, which the file must match.
    t.state.moveChild (t.state.indexOf (t.pluginList[1]->state), t.state.indexOf (t.pluginList[2]->state), nullptr);
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return t.pluginList[1]->frozen.get(); }));

    EXPECT_TRUE (t.isFrozen (Track::FreezeType::individualFreeze));
    EXPECT_EQ (describeChain (t), juce::StringArray ({ "level*", "volume*", "freezePoint", "level" }));

    // A group-frozen track is left alone by the check.
    track (2).setFrozen (true, Track::FreezeType::groupFreeze);

    t.pluginList[2]->deleteFromParent();
    ASSERT_TRUE (runDispatchLoopUntil ([&] { return ! t.isFrozen (Track::FreezeType::individualFreeze); }));

    EXPECT_EQ (describeChain (t), juce::StringArray ({ "level", "volume", "level" }));
    EXPECT_FALSE (getFreezeFileForTrack (t).exists());
    EXPECT_TRUE (track (2).isFrozen (Track::FreezeType::groupFreeze));
}

TEST_F (FreezeTest, ATrackMutedThroughItsFolderIsMutedByItselfAfterFreezing)
{
    juce::ValueTree folderTrack (IDs::FOLDERTRACK, { { IDs::mute, true } });
    folderTrack.appendChild (makeTrack ("a"), nullptr);
    load ({ folderTrack });

    bool mutedDuringRender = true;
    ui.duringTaskWithProgressBar = [&] { mutedDuringRender = track (1).isMuted (false); };

    track (1).setFrozen (true, Track::FreezeType::individualFreeze);

    EXPECT_FALSE (mutedDuringRender);
    EXPECT_TRUE (track (1).isMuted (false));
}

TEST_F (FreezeTest, NothingToRenderUnfreezesAgain)
{
    load ({ makeTrack ("a") });
    auto& t = track (1);

    for (auto* c : juce::Array<Clip*> (t.getClips()))
        t.state.removeChild (c->state, nullptr);

    settle();
    t.setFrozen (true, Track::FreezeType::individualFreeze);

    EXPECT_EQ (ui.infoMessages, juce::StringArray ("Nothing to freeze"));
    EXPECT_FALSE (t.isFrozen (Track::FreezeType::individualFreeze));
    EXPECT_EQ (describeChain (t), juce::StringArray ({ "level", "volume", "level" }));
}

TEST_F (FreezeTest, ALoadedIndividualFreezeWithoutItsFileIsDropped)
{
    auto v = makeTrack ("a");
    v.setProperty (IDs::frozenIndividually, true, nullptr);
    v.addChild (FreezePointPlugin::create(), 1, nullptr);
    load ({ v });

    EXPECT_FALSE (track (1).isFrozen (Track::FreezeType::individualFreeze));
    EXPECT_EQ (describeChain (track (1)), juce::StringArray ({ "level", "volume", "level" }));
}
