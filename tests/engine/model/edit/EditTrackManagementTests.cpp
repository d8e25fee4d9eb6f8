#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/AutomationTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/TrackList.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "tests/common/TestHelpers.h"

#include <gtest/gtest.h>

#include "tests/common/TestEngine.h"

using namespace quellmark::engine;

namespace
{
    /** An engine whose track limit can be set, and one edit. */
    struct TrackLimitEdit  : public quellmark::testing::TestEngine
    {
        explicit TrackLimitEdit (int maxTracks)
        {
            behaviour.limits.maxNumTracks = maxTracks;
            edit = createEdit();
        }

        std::unique_ptr<Edit> edit;
    };

    int numTracks (const Edit& edit, bool audioOnly = false)
    {
        int n = 0;
        edit.visitAllTracksRecursive ([&] (Track& t) { n += (! audioOnly || t.isAudioTrack()) ? 1 : 0; return true; });
        return n;
    }

    Track* lastTopLevelTrack (const Edit& edit)
    {
        Track* last = nullptr;
        edit.visitAllTracks ([&] (Track& t) { last = &t; return true; }, false);
        return last;
    }

    TimeRange range (double s, double e)    { return { TimePosition::fromUnits (s), TimePosition::fromUnits (e) }; }
}

TEST (EditTrackManagement, TheTrackLimitRefusesInsertsAndEndsEnsureNumberOfAudioTracks)
{
    TrackLimitEdit fixture (400);
    auto& edit = *fixture.edit;
    const auto initial = numTracks (edit);

    fixture.behaviour.limits.maxNumTracks = initial + 3;

    // Used to loop for ever once an insert was refused.
    edit.ensureNumberOfAudioTracks (50);
    EXPECT_EQ (numTracks (edit), initial + 3);

    const auto before = edit.state.createCopy();
    EXPECT_EQ (edit.insertNewAudioTrack ({}, nullptr), nullptr);
    EXPECT_EQ (edit.insertNewFolderTrack ({}, nullptr, false), nullptr);
    EXPECT_TRUE (edit.state.isEquivalentTo (before));
}

TEST (EditTrackManagement, EnsureNumberOfAudioTracksAppendsAfterTheLastTopLevelTrack)
{
    TrackLimitEdit fixture (400);
    auto& edit = *fixture.edit;
    edit.ensureNumberOfAudioTracks (3);
    ASSERT_EQ (numTracks (edit, true), 3);

    auto folder = edit.insertNewFolderTrack ({ {}, lastTopLevelTrack (edit)->itemID }, nullptr, false);
    ASSERT_NE (folder, nullptr);

    edit.ensureNumberOfAudioTracks (8);
    EXPECT_EQ (numTracks (edit, true), 8);

    const auto folderIndex = edit.state.indexOf (folder->state);
    int appendedAfterFolder = 0;

    for (int i = folderIndex + 1; i < edit.state.getNumChildren(); ++i)
        appendedAfterFolder += edit.state.getChild (i).hasType (IDs::TRACK) ? 1 : 0;

    EXPECT_EQ (appendedAfterFolder, 5);

    edit.ensureNumberOfAudioTracks (4);
    EXPECT_EQ (numTracks (edit, true), 8);
}

TEST (EditTrackManagement, InsertPointsPlaceTheNewStateFirstOrAfterThePrecedingTrack)
{
    TrackLimitEdit fixture (400);
    auto& edit = *fixture.edit;
    auto folder = edit.insertNewFolderTrack ({}, nullptr, true);
    ASSERT_NE (folder, nullptr);
    EXPECT_EQ (edit.state.indexOf (folder->state), 0);

    auto first = edit.insertNewAudioTrack ({ folder->itemID, {} }, nullptr);
    auto second = edit.insertNewAudioTrack ({ folder->itemID, {} }, nullptr);
    auto afterFirst = edit.insertNewAudioTrack ({ folder->itemID, first->itemID }, nullptr);
    ASSERT_TRUE (first != nullptr && second != nullptr && afterFirst != nullptr);

    EXPECT_EQ (folder->state.indexOf (second->state) + 1, folder->state.indexOf (first->state));
    EXPECT_EQ (folder->state.indexOf (first->state) + 1, folder->state.indexOf (afterFirst->state));

    // A parent id that names no track means the top level.
    auto top = edit.insertNewAutomationTrack ({ EditItemID::fromRawID (999999), folder->itemID }, nullptr);
    ASSERT_NE (top, nullptr);
    EXPECT_EQ (edit.state.indexOf (top->state), edit.state.indexOf (folder->state) + 1);

    edit.getUndoManager().undo();
    EXPECT_FALSE (top->state.getParent().isValid());
}

TEST (EditTrackManagement, MovesKeepOrderRulesAndNeverMakeATrackItsOwnDescendant)
{
    TrackLimitEdit fixture (400);
    auto& edit = *fixture.edit;
    edit.ensureNumberOfAudioTracks (3);

    juce::Array<Track*> tracks;
    edit.visitAllTracks ([&] (Track& t) { if (t.isAudioTrack()) tracks.add (&t); return true; }, false);
    ASSERT_EQ (tracks.size(), 3);
    auto a = tracks[0], b = tracks[1], c = tracks[2];
    auto index = [&] (Track* t) { return edit.state.indexOf (t->state); };

    edit.moveTrack (a, { {}, c->itemID });      // down, after a later sibling
    EXPECT_EQ (index (a), index (c) + 1);

    edit.moveTrack (a, { {}, b->itemID });      // up, after an earlier sibling
    EXPECT_EQ (index (a), index (b) + 1);
    EXPECT_EQ (index (c), index (a) + 1);

    auto outer = edit.insertNewFolderTrack ({}, nullptr, true);
    auto inner = edit.insertNewFolderTrack ({ outer->itemID, {} }, nullptr, true);
    ASSERT_TRUE (outer != nullptr && inner != nullptr);

    const auto before = edit.state.createCopy();
    edit.moveTrack (outer, { inner->itemID, {} });
    edit.moveTrack (outer, { outer->itemID, {} });
    EXPECT_TRUE (edit.state.isEquivalentTo (before));

    edit.moveTrack (c, { outer->itemID, inner->itemID });
    EXPECT_EQ (c->state.getParent(), outer->state);
    EXPECT_EQ (outer->state.indexOf (c->state), outer->state.indexOf (inner->state) + 1);
}

TEST (EditTrackManagement, DeletingAnAudioTrackClearsGhostsAndUndoBringsItBack)
{
    TrackLimitEdit fixture (400);
    auto& edit = *fixture.edit;
    edit.ensureNumberOfAudioTracks (2);

    juce::Array<AudioTrack*> tracks;
    edit.visitAllTracksRecursive ([&] (Track& t) { if (auto at = dynamic_cast<AudioTrack*> (&t)) tracks.add (at); return true; });
    ASSERT_EQ (tracks.size(), 2);

    tracks[0]->setTrackToGhost (tracks[1], true);
    ASSERT_EQ (tracks[0]->getGhostTracks().size(), 1);

    const auto deletedID = tracks[1]->itemID;
    edit.getUndoManager().beginNewTransaction();
    edit.deleteTrack (tracks[1]);
    EXPECT_EQ (findTrackForID (edit, deletedID), nullptr);
    EXPECT_FALSE (tracks[0]->state[IDs::ghostTracks].toString().contains (deletedID.toString()));

    edit.getUndoManager().undo();
    EXPECT_NE (findTrackForID (edit, deletedID), nullptr);

    // A track of another edit is left alone.
    TrackLimitEdit other (400);
    other.edit->ensureNumberOfAudioTracks (1);
    const auto before = edit.state.createCopy();
    edit.deleteTrack (lastTopLevelTrack (*other.edit));
    edit.deleteTrack (nullptr);
    EXPECT_TRUE (edit.state.isEquivalentTo (before));
}

TEST (EditTrackManagement, LengthIsCachedUntilClipsChangeAlsoInsideFolders)
{
    TrackLimitEdit fixture (400);
    auto& edit = *fixture.edit;
    EXPECT_EQ (edit.getLength().inUnits(), 0.0);

    auto top = edit.insertNewAudioTrack ({}, nullptr);
    auto folder = edit.insertNewFolderTrack ({}, nullptr, true);
    auto nested = edit.insertNewAudioTrack ({ folder->itemID, {} }, nullptr);
    ASSERT_TRUE (top != nullptr && nested != nullptr);

    ASSERT_NE (insertMIDIClip (*top, "A", range (0.0, 10.0)), nullptr);
    EXPECT_NEAR (edit.getLength().inUnits(), 10.0, 1.0e-9);

    auto later = insertMIDIClip (*nested, "B", range (2.0, 12.5));
    ASSERT_NE (later, nullptr);
    EXPECT_NEAR (edit.getLength().inUnits(), 12.5, 1.0e-9);

    later->state.setProperty (IDs::start, 5.0, nullptr);
    EXPECT_NEAR (edit.getLength().inUnits(), 15.5, 1.0e-9);

    edit.deleteTrack (folder.get());
    EXPECT_NEAR (edit.getLength().inUnits(), 10.0, 1.0e-9);
}

TEST (EditTrackManagement, TimesOfInterestStepOverClipBoundariesOfAllTracks)
{
    TrackLimitEdit fixture (400);
    auto& edit = *fixture.edit;
    auto at = [] (double s) { return TimePosition::fromUnits (s); };

    EXPECT_EQ (edit.getNextTimeOfInterest (at (3.0)), TimePosition());
    EXPECT_EQ (edit.getPreviousTimeOfInterest (at (3.0)), TimePosition());

    auto first = edit.insertNewAudioTrack ({}, nullptr);
    auto second = edit.insertNewAudioTrack ({}, nullptr);
    ASSERT_NE (insertMIDIClip (*first, "A", range (0.0, 10.0)), nullptr);
    ASSERT_NE (insertMIDIClip (*second, "B", range (2.0, 12.5)), nullptr);

    struct Case { double t, next, previous; };

    for (auto c : { Case { -1.0, 0.0, 0.0 }, Case { 0.0, 2.0, 0.0 }, Case { 2.0, 10.0, 0.0 },
                    Case { 1.99995, 10.0, 0.0 }, Case { 10.0, 12.5, 2.0 }, Case { 12.5, 12.5, 10.0 } })
    {
        EXPECT_NEAR (edit.getNextTimeOfInterest (at (c.t)).inUnits(), c.next, 1.0e-9) << c.t;
        EXPECT_NEAR (edit.getPreviousTimeOfInterest (at (c.t)).inUnits(), c.previous, 1.0e-9) << c.t;
    }
}
