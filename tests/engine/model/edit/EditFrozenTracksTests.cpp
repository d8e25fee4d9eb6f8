#include "engine/audio_files/AudioFileInfo.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/RenderStatusScope.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/MidiOutputDevice.h"
#include "engine/playback/devices/WaveOutputDevice.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    struct EditFrozenTracksTests  : public ::testing::Test
    {
        EditFrozenTracksTests()
        {
            testEngine.engine.getDeviceManager().addMidiOutputDevice (std::make_unique<MidiOutputDevice> (testEngine.engine, "Synth", -1));
        }

        std::unique_ptr<Edit> openEdit (bool withFrozenTrack)
        {
            juce::ValueTree state (IDs::EDIT);

            if (withFrozenTrack)
            {
                juce::ValueTree track (IDs::TRACK);
                track.setProperty (IDs::id, 5, nullptr);
                track.setProperty (IDs::frozen, true, nullptr);
                state.appendChild (track, nullptr);
            }

            Edit::CreationOptions options { testEngine.engine, state };
            options.editProjectItemID = id;
            return std::make_unique<Edit> (options);
        }

        // The freeze file of this edit's id for a device, made before the edit is opened.
        juce::File writeFreezeFile (const juce::String& deviceID)
        {
            auto probe = testEngine.createEdit();
            probe->setProjectItemID (id);
            auto file = probe->getTempDirectory (true).getChildFile (TemporaryFileManager::getFreezeFilePrefix (*probe) + deviceID + ".freeze");
            file.replaceWithText ("audio");
            return file;
        }

        static bool anyTrackFrozen (const Edit& edit)
        {
            for (auto t : getAllTracks (edit))
                if (t->isFrozen (Track::FreezeType::groupFreeze))
                    return true;

            return false;
        }

        juce::String existingDeviceID() const   { return testEngine.engine.getDeviceManager().getMidiOutDevice (0)->getDeviceID(); }

        quellmark::testing::TestEngine testEngine;
        ProjectItemID id { 0x12, 0x34 };
    };
}

TEST_F (EditFrozenTracksTests, OpeningKeepsFreezeFilesOnlyForExistingDevicesAndFrozenTracks)
{
    struct Case { bool frozenTrack, deviceExists, keepsFiles; };

    for (auto c : { Case { true, true, true }, Case { true, false, false }, Case { false, true, false } })
    {
        const auto file = writeFreezeFile (c.deviceExists ? existingDeviceID() : juce::String ("deadbeef"));
        auto edit = openEdit (c.frozenTrack);

        EXPECT_EQ (file.existsAsFile(), c.keepsFiles);
        EXPECT_EQ (anyTrackFrozen (*edit), c.keepsFiles);
        file.deleteFile();
    }
}

TEST_F (EditFrozenTracksTests, AFrozenTrackWithoutAnyFreezeFileIsUnfrozen)
{
    auto edit = openEdit (true);
    EXPECT_FALSE (anyTrackFrozen (*edit));
    EXPECT_FALSE ((bool) edit->state.getChildWithName (IDs::TRACK)[IDs::frozen]);
}

TEST_F (EditFrozenTracksTests, OneFileForAMissingDeviceThrowsAllFilesAway)
{
    const auto good = writeFreezeFile (existingDeviceID());
    const auto gone = writeFreezeFile ("deadbeef");
    auto edit = openEdit (true);
    EXPECT_FALSE (good.existsAsFile());
    EXPECT_FALSE (gone.existsAsFile());
    EXPECT_FALSE (anyTrackFrozen (*edit));
}

namespace
{
    // An edit whose engine has opened its devices, so there is a wave output to freeze
    // into, with one audio track playing a two-second clip.
    struct GroupFreezeTest
    {
        GroupFreezeTest()
        {
            testEngine.engine.getDeviceManager().openDevices();
            edit = testEngine.createEdit();
            quellmark::testing::runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); });
            track = edit->insertNewAudioTrack ({}, nullptr);
            track->insertNewClip (TrackItem::Type::wave, "Clip",
                                  { { TimePosition(), TimePosition::fromUnits (2.0) }, {} }, nullptr);

            // A new clip unfreezes its track once the track hears of it; let that pass.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }

        juce::File freezeFile() const
        {
            auto* device = testEngine.engine.getDeviceManager().getWaveOutDevice (0);
            return TemporaryFileManager::getFreezeFileForDevice (*edit, *device);
        }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit;
        juce::ReferenceCountedObjectPtr<AudioTrack> track;
    };
}

TEST (EditGroupFreeze, FreezingATrackRendersItsOutputDeviceFileFiveSecondsPastItsEnd)
{
    GroupFreezeTest test;
    ASSERT_GT (test.testEngine.engine.getDeviceManager().getNumWaveOutDevices(), 0);

    // The change of "frozen" asks for the render on the message thread.
    test.track->state.setProperty (IDs::frozen, true, nullptr);
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return test.freezeFile().existsAsFile(); }));

    const auto info = AudioFile (test.testEngine.engine, test.freezeFile()).getInfo();
    ASSERT_GT (info.sampleRate, 0.0);
    EXPECT_EQ (info.lengthInSamples, juce::roundToInt (7.0 * info.sampleRate));
    EXPECT_TRUE (test.track->isFrozen (Track::FreezeType::groupFreeze));
}

TEST (EditGroupFreeze, AMutedFrozenTrackRendersNothingAndOldFilesGo)
{
    GroupFreezeTest test;
    const auto stale = test.freezeFile();
    stale.replaceWithText ("old render");

    test.track->setMute (true);
    test.track->state.setProperty (IDs::frozen, true, nullptr);
    test.edit->updateFrozenTracks();

    EXPECT_FALSE (stale.existsAsFile());
}

TEST (EditGroupFreeze, NothingHappensWhileTheEditRenders)
{
    GroupFreezeTest test;
    test.track->state.setProperty (IDs::frozen, true, nullptr);

    {
        const Edit::RenderStatusScope rendering (*test.edit, false);
        test.edit->updateFrozenTracks();
        EXPECT_FALSE (test.freezeFile().existsAsFile());
    }
}
