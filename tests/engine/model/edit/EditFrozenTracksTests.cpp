#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/playback/devices/DeviceManager.h"
#include "engine/playback/devices/MidiOutputDevice.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "tests/engine/model/edit/EditTestEngine.h"

#include <gtest/gtest.h>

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

            Edit::Options options { testEngine.engine, state };
            options.projectItemID = id;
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

        quellmark::testing::EditTestEngine testEngine;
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
