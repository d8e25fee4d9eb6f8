#include "engine/model/clips/ClipOwner.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditInsertPoint.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/Exportable.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/MarkerTrack.h"
#include "engine/plugins/PluginList.h"
#include "engine/selection/SelectionManager.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    struct InsertPointEdit  : public ::testing::Test
    {
        InsertPointEdit()
        {
            edit = testEngine.createEdit();
            quellmark::testing::runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); });
            selectionManager = std::make_unique<SelectionManager> (testEngine.engine);
        }

        ~InsertPointEdit() override
        {
            selectionManager.reset();
            edit.reset();
        }

        Clip* addClip (ClipTrack& track, double start, double end)
        {
            return insertNewClip (track, TrackItem::Type::midi, "Clip",
                                  { TimePosition::fromUnits (start), TimePosition::fromUnits (end) });
        }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit;
        std::unique_ptr<SelectionManager> selectionManager;
    };
}

TEST_F (InsertPointEdit, SkipsTracksThatCannotTakeMaterialAndMakesAnAudioTrackLast)
{
    edit->ensureMarkerTrack();
    auto* marker = edit->getMarkerTrack();
    ASSERT_NE (marker, nullptr);

    EditInsertPoint insertPoint (*edit);
    insertPoint.nextInsertPointTrack = marker->itemID;
    insertPoint.nextInsertPointTime = TimePosition::fromUnits (2.0);

    // With nothing after the marker track, the first audio track is made and chosen.
    Track::Ptr track;
    TimePosition time;
    insertPoint.chooseInsertPoint (track, time, false, selectionManager.get());
    ASSERT_NE (track, nullptr);
    EXPECT_TRUE (track->isAudioTrack());
    EXPECT_EQ (track.get(), getFirstAudioTrack (*edit));
    EXPECT_DOUBLE_EQ (time.inUnits(), 2.0);

    // Placed after the marker track, a new audio track is the next one that fits.
    auto* below = edit->insertNewAudioTrack ({ {}, marker->itemID }, nullptr).get();
    insertPoint.chooseInsertPoint (track, time, false, nullptr);
    EXPECT_EQ (track.get(), below);
}

TEST_F (InsertPointEdit, FollowsTheSelectionWhenAskedTo)
{
    edit->ensureNumberOfAudioTracks (3);
    auto tracks = getClipTracks (*edit);
    juce::Array<AudioTrack*> audio;

    for (auto* t : tracks)
        if (auto* a = dynamic_cast<AudioTrack*> (t))
            audio.add (a);

    ASSERT_EQ (audio.size(), 3);

    auto* late = addClip (*audio[2], 1.0, 3.0);
    auto* early = addClip (*audio[1], 2.0, 5.0);
    selectionManager->select (late);
    selectionManager->select (early, true);

    EditInsertPoint insertPoint (*edit);
    insertPoint.nextInsertIsAfterSelected = true;

    Track::Ptr track;
    TimePosition time;
    insertPoint.chooseInsertPoint (track, time, false, selectionManager.get());
    EXPECT_EQ (track.get(), audio[1]);
    EXPECT_DOUBLE_EQ (time.inUnits(), 5.0);

    // A selected track wins over the tracks of selected clips.
    selectionManager->select (audio[2], true);

    insertPoint.chooseInsertPoint (track, time, false, selectionManager.get());
    EXPECT_EQ (track.get(), audio[2]);
}

TEST_F (InsertPointEdit, ExportablesListClipsThenTrackAndMasterPlugins)
{
    edit->ensureNumberOfAudioTracks (1);
    auto* track = getFirstAudioTrack (*edit);
    auto* a = addClip (*track, 0.0, 1.0);
    auto* b = addClip (*track, 2.0, 3.0);

    juce::Array<Exportable*> expected { a, b };

    for (auto* p : track->pluginList.getPlugins())
        expected.add (p);

    for (auto* p : edit->getMasterPluginList().getPlugins())
        expected.add (p);

    EXPECT_EQ (Exportable::getAllExportables (*edit), expected);
}
