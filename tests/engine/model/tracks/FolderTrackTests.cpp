#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/plugins/internal/LevelMeterPlugin.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/selection/SelectionManager.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    TimeRange secsRange (double start, double end)
    {
        return { TimePosition::fromUnits (start), TimePosition::fromUnits (end) };
    }

    /** One folder (with its default VCA) holding two audio tracks, names left empty. */
    struct FolderTrackTest  : public ::testing::Test
    {
        FolderTrackTest()
        {
            auto& edit = *test.edit;
            folder = edit.insertNewFolderTrack ({}, nullptr, false);
            folder->state.removeProperty (IDs::name, nullptr);
            trackA = edit.insertNewAudioTrack ({ folder->itemID, {} }, nullptr);
            trackB = edit.insertNewAudioTrack ({ folder->itemID, trackA->itemID }, nullptr);

            // The folder picks up its default VCA asynchronously.
            quellmark::testing::runDispatchLoopUntil ([this] { return folder->getVCAPlugin() != nullptr; });
        }

        ~FolderTrackTest() override
        {
            trackA = nullptr;
            trackB = nullptr;
            folder = nullptr;
        }

        juce::Array<TimeRange> collectionRanges()
        {
            juce::Array<TimeRange> ranges;

            for (auto* cc : folder->collectionClips)
                ranges.add (cc->getRange());

            return ranges;
        }

        quellmark::testing::TestEdit test;
        juce::ReferenceCountedObjectPtr<FolderTrack> folder;
        juce::ReferenceCountedObjectPtr<AudioTrack> trackA, trackB;
    };
}

TEST_F (FolderTrackTest, NamesItselfFolderUntilAProcessingPluginMakesItASubmix)
{
    EXPECT_EQ (folder->getName(), "Folder 1");

    auto second = test.edit->insertNewFolderTrack ({ {}, folder->itemID }, nullptr, false);
    second->state.removeProperty (IDs::name, nullptr);
    EXPECT_EQ (second->getName(), "Folder 2");

    ASSERT_NE (folder->pluginList.insertPlugin (LevelMeterPlugin::create(), -1), nullptr);
    EXPECT_EQ (folder->getName(), "Submix 1");
    EXPECT_EQ (folder->getSelectableDescription(), "Submix - \"Submix 1\"");
    EXPECT_EQ (test.ui.infoMessages, juce::StringArray ("Converted to submix track"));

    // Only the change into a submix is announced.
    ASSERT_NE (folder->pluginList.insertPlugin (LevelMeterPlugin::create(), -1), nullptr);
    EXPECT_EQ (test.ui.infoMessages.size(), 1);

    folder->setName ("Drums");
    EXPECT_EQ (folder->getName(), "Drums");
}

TEST_F (FolderTrackTest, RefusesASecondVCAAndFreezePoints)
{
    ASSERT_NE (folder->pluginList.findFirstVCAPlugin(), nullptr);
    const auto numPlugins = folder->pluginList.getPlugins().size();

    EXPECT_EQ (folder->pluginList.insertPlugin (VCAPlugin::create(), -1), nullptr);
    EXPECT_EQ (folder->pluginList.insertPlugin (juce::ValueTree (IDs::PLUGIN, { { IDs::type, "freezePoint" } }), -1), nullptr);
    EXPECT_EQ (folder->pluginList.getPlugins().size(), numPlugins);
    EXPECT_FALSE (folder->containsAnyProcessingPlugins());
    EXPECT_TRUE (test.ui.infoMessages.isEmpty());
}

TEST (FolderTrackNames, RecognisesDefaultNames)
{
    const struct { const char* name; const char* kind; bool expected; } cases[] =
    {
        { "Folder 12",  "Folder", true },
        { "Folder ",    "Folder", true },
        { "Submix 3",   "Submix", true },
        { "Folder 3",   "Submix", true },
        { "Folder",     "Folder", false },
        { "Folder 1a",  "Folder", false },
        { "My Folder 1", "Folder", false },
        { "Submix 3",   "Folder", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (FolderTrack::isDefaultFolderName (c.name, c.kind), c.expected) << c.name << " / " << c.kind;
}

TEST_F (FolderTrackTest, ResetDefaultNameDropsOnlyAutomaticNames)
{
    folder->setName ("Folder 7");
    folder->resetDefaultName();
    EXPECT_FALSE (folder->state.hasProperty (IDs::name));
    EXPECT_EQ (folder->getName(), "Folder 1");

    folder->setName ("Strings");
    folder->resetDefaultName();
    EXPECT_EQ (folder->getName(), "Strings");
}

TEST_F (FolderTrackTest, GroupsOverlappingClipsOfTheTracksInside)
{
    trackA->insertMIDIClip (secsRange (0.0, 4.0), nullptr);
    trackA->insertMIDIClip (secsRange (3.0, 6.0), nullptr);
    trackB->insertMIDIClip (secsRange (6.0, 8.0), nullptr);
    trackB->insertMIDIClip (secsRange (10.0, 10.0), nullptr);

    SelectionManager sm (test.engine);
    folder->setDirtyClips();
    folder->generateCollectionClips (sm);

    // A clip starting exactly where a group ends opens a new one; an empty clip joins none.
    EXPECT_EQ (collectionRanges(), (juce::Array<TimeRange> { secsRange (0.0, 6.0), secsRange (6.0, 8.0) }));
    EXPECT_EQ (folder->getNumTrackItems(), 2);
    EXPECT_EQ (folder->collectionClips[0]->getClips().size(), 2);
    EXPECT_EQ (folder->getIndexOfNextTrackItemAt (TimePosition::fromUnits (7.0)), 1);
    EXPECT_EQ (folder->getIndexOfNextTrackItemAt (TimePosition::fromUnits (9.0)), 2);
    EXPECT_EQ (folder->indexOfTrackItem (folder->getTrackItem (1)), 1);
    EXPECT_EQ (folder->getTrackItem (2), nullptr);
}

TEST_F (FolderTrackTest, RegroupingKeepsTheSelectedClipsSelected)
{
    auto* first = trackA->insertMIDIClip (secsRange (0.0, 4.0), nullptr);
    trackB->insertMIDIClip (secsRange (6.0, 8.0), nullptr);

    SelectionManager sm (test.engine);
    folder->setDirtyClips();
    folder->generateCollectionClips (sm);
    ASSERT_EQ (folder->collectionClips.size(), 2);
    sm.select (folder->collectionClips[0].get());

    // Moving the second clip over the first merges the groups.
    trackB->getClips()[0]->setStart (TimePosition::fromUnits (2.0), false, true);
    folder->setDirtyClips();
    folder->generateCollectionClips (sm);

    ASSERT_EQ (collectionRanges(), (juce::Array<TimeRange> { secsRange (0.0, 4.0) }));
    EXPECT_TRUE (folder->collectionClips[0]->containsClip (first));
    EXPECT_TRUE (sm.isSelected (folder->collectionClips[0].get()));
}

TEST_F (FolderTrackTest, RangesFollowTheClipsWithoutRegrouping)
{
    auto* clip = trackA->insertMIDIClip (secsRange (1.0, 2.0), nullptr);

    SelectionManager sm (test.engine);
    folder->setDirtyClips();
    folder->generateCollectionClips (sm);
    ASSERT_EQ (folder->collectionClips.size(), 1);

    folder->dirtyClips = false;
    clip->setStart (TimePosition::fromUnits (3.0), false, true);
    folder->dirtyClips = false;
    folder->generateCollectionClips (sm);
    EXPECT_EQ (collectionRanges(), (juce::Array<TimeRange> { secsRange (3.0, 4.0) }));
}

TEST_F (FolderTrackTest, MuteAndSoloReachTheTracksInside)
{
    test.edit->getUndoManager().clearUndoHistory();
    folder->setMute (true);
    EXPECT_TRUE (folder->isMuted (false));
    EXPECT_TRUE (trackA->isMuted (true));
    EXPECT_FALSE (trackA->isMuted (false));

    // Not undoable.
    EXPECT_FALSE (test.edit->getUndoManager().canUndo());

    trackB->setSolo (true);
    EXPECT_FALSE (folder->isSolo (false));
    EXPECT_TRUE (folder->isSolo (true));

    trackB->setSolo (false);
    folder->setSolo (true);
    EXPECT_TRUE (trackA->isSolo (true));
}

TEST_F (FolderTrackTest, VcaLevelFollowsTheFaderPosition)
{
    auto* vca = folder->getVCAPlugin();
    ASSERT_NE (vca, nullptr);

    vca->volParam->setParameter (1.0f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (folder->getVcaDb ({}), 6.0f);

    vca->volParam->setParameter (0.5f, juce::dontSendNotification);
    EXPECT_NEAR (folder->getVcaDb ({}), 20.0f * std::log (0.5f) + 6.0f, 1.0e-4f);

    vca->volParam->setParameter (0.0f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (folder->getVcaDb ({}), -100.0f);

    vca->volParam->setParameter (1.0f, juce::dontSendNotification);
    vca->setEnabled (false);
    EXPECT_FLOAT_EQ (folder->getVcaDb ({}), 0.0f);
}

TEST_F (FolderTrackTest, VcaLevelFollowsItsAutomationAtTheAskedTime)
{
    auto* vca = folder->getVCAPlugin();
    ASSERT_NE (vca, nullptr);

    vca->volParam->setParameter (0.1f, juce::dontSendNotification);
    auto& curve = vca->volParam->getCurve();
    curve.addPoint (TimePosition(), 1.0f, 0.0f);
    curve.addPoint (TimePosition::fromUnits (4.0), 0.5f, 0.0f);

    const auto dbOf = [] (float position) { return 20.0f * std::log (position) + 6.0f; };

    // The curve decides, whatever the fader showed before and in whichever order times are asked.
    EXPECT_NEAR (folder->getVcaDb (TimePosition::fromUnits (4.0)), dbOf (0.5f), 1.0e-4f);
    EXPECT_NEAR (folder->getVcaDb (TimePosition::fromUnits (2.0)), dbOf (0.75f), 1.0e-4f);
    EXPECT_NEAR (folder->getVcaDb (TimePosition()), 6.0f, 1.0e-4f);
}

TEST_F (FolderTrackTest, PluginPointersFollowThePluginList)
{
    auto* vca = folder->getVCAPlugin();
    ASSERT_NE (vca, nullptr);

    vca->deleteFromParent();
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([this] { return folder->getVCAPlugin() == nullptr; }));
    EXPECT_FLOAT_EQ (folder->getVcaDb ({}), 0.0f);

    folder->pluginList.insertPlugin (VCAPlugin::create(), -1);
    EXPECT_TRUE (quellmark::testing::runDispatchLoopUntil ([this] { return folder->getVCAPlugin() != nullptr; }));
}

TEST_F (FolderTrackTest, InputsAndSubmixOutput)
{
    EXPECT_EQ (folder->getInputTracks(), (juce::Array<Track*> { trackA.get(), trackB.get() }));
    EXPECT_EQ (folder->getSubmixOutput(), nullptr);

    folder->pluginList.insertPlugin (LevelMeterPlugin::create(), -1);
    EXPECT_EQ (folder->getSubmixOutput(), &trackA->getOutput());
    EXPECT_FALSE (folder->isFrozen (Track::FreezeType::anyFreeze));
}

TEST_F (FolderTrackTest, DeletingAndClosingFoldersThatHoldClips)
{
    // The clips of tracks inside a folder once called into the folder while it was
    // being destroyed (on every close of an edit with folders); the sanitizer builds
    // catch any such call.
    auto& edit = *test.edit;
    auto inner = edit.insertNewFolderTrack ({ folder->itemID, trackB->itemID }, nullptr, false);
    auto deep = edit.insertNewAudioTrack ({ inner->itemID, {} }, nullptr);
    ASSERT_NE (trackA->insertMIDIClip (secsRange (0.0, 4.0), nullptr), nullptr);
    ASSERT_NE (deep->insertMIDIClip (secsRange (1.0, 2.0), nullptr), nullptr);
    ASSERT_EQ (deep->getParentFolderTrack(), inner.get());

    auto second = edit.insertNewFolderTrack ({}, nullptr, false);
    auto kept = edit.insertNewAudioTrack ({ second->itemID, {} }, nullptr);
    ASSERT_NE (kept->insertMIDIClip (secsRange (2.0, 3.0), nullptr), nullptr);

    const auto secondID = second->itemID, deletedID = folder->itemID, deepID = deep->itemID;
    auto* deletedFolder = folder.get();
    inner = nullptr;
    deep = nullptr;
    trackA = nullptr;
    trackB = nullptr;
    folder = nullptr;
    kept = nullptr;
    second = nullptr;

    edit.deleteTrack (deletedFolder);
    quellmark::testing::runDispatchLoopFor (20);

    EXPECT_EQ (findTrackForID (edit, deletedID), nullptr);
    EXPECT_EQ (findTrackForID (edit, deepID), nullptr);
    ASSERT_NE (findTrackForID (edit, secondID), nullptr);

    // Closing the edit destroys the second folder together with the clip inside it.
    test.owner.reset();
    test.edit.reset();
}
