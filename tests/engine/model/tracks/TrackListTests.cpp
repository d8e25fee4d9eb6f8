#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/model/tracks/TrackInsertPoint.h"
#include "engine/model/tracks/TrackList.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/PluginIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    juce::ValueTree makeState (const juce::Identifier& type, const juce::String& name)
    {
        juce::ValueTree v (type);
        v.setProperty (IDs::name, name, nullptr);
        return v;
    }

    juce::StringArray getTopLevelTypes (Edit& edit)
    {
        juce::StringArray types;

        for (const auto& child : edit.state)
            types.add (child.getType().toString());

        return types;
    }

    struct TrackTreeTest  : public ::testing::Test
    {
        // A detached level: a folder holding three tracks, then two more tracks.
        TrackTreeTest()
        {
            auto folder = makeState (IDs::FOLDERTRACK, "folder");

            for (auto n : { "a", "b", "c" })
                folder.appendChild (makeState (IDs::TRACK, n), nullptr);

            level.appendChild (folder, nullptr);
            level.appendChild (makeState (IDs::TRACK, "second"), nullptr);
            level.appendChild (makeState (IDs::TRACK, "third"), nullptr);

            edit = testEngine.createEdit();
            list = std::make_unique<TrackList> (*edit, level);
        }

        ~TrackTreeTest() override
        {
            list.reset();
            edit.reset();
        }

        Track& top (int index)       { return *list->getTrack (index); }

        quellmark::testing::TestEngine testEngine;
        juce::ValueTree level { "LEVEL" };
        std::unique_ptr<Edit> edit;
        std::unique_ptr<TrackList> list;
    };
}

//==============================================================================
TEST (TrackListStates, ClassifiesStatesAndRanksThem)
{
    juce::ValueTree master (IDs::MASTERTRACK), audio (IDs::TRACK);
    juce::ValueTree masterAutomation (IDs::AUTOMATIONTRACK), trackAutomation (IDs::AUTOMATIONTRACK);
    master.appendChild (masterAutomation, nullptr);
    audio.appendChild (trackAutomation, nullptr);

    struct Case { juce::ValueTree state; bool isTrack, isFixed; int rank; };

    const Case cases[] =
    {
        { juce::ValueTree (IDs::ARRANGERTRACK), true,  true,  1 },
        { juce::ValueTree (IDs::CHORDTRACK),    true,  true,  2 },
        { juce::ValueTree (IDs::MARKERTRACK),   true,  true,  3 },
        { juce::ValueTree (IDs::TEMPOTRACK),    true,  true,  4 },
        { master,                               true,  true,  5 },
        { masterAutomation,                     true,  true,  6 },
        { trackAutomation,                      true,  false, 6 },
        { audio,                                true,  false, 6 },
        { juce::ValueTree (IDs::FOLDERTRACK),   true,  false, 6 },
        { juce::ValueTree (IDs::PLUGIN),        false, false, 0 },
        { juce::ValueTree (IDs::MODIFIERS),     false, false, 0 },
        { juce::ValueTree(),                    false, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state.getType().toString() + " under " + c.state.getParent().getType().toString());
        EXPECT_EQ (TrackList::isTrackState (c.state), c.isTrack);
        EXPECT_EQ (TrackList::isFixedTrackState (c.state), c.isFixed);
        EXPECT_EQ (TrackList::getTrackStateOrder (c.state), c.rank);
    }
}

//==============================================================================
TEST_F (TrackTreeTest, BuildsTheTreeInStateOrderWithDepths)
{
    ASSERT_EQ (list->size(), 3);
    EXPECT_TRUE (top (0).isFolderTrack());
    EXPECT_EQ (top (1).getName(), "second");

    auto subTracks = top (0).getAllSubTracks (false);
    ASSERT_EQ (subTracks.size(), 3);
    EXPECT_EQ (subTracks[0]->getName(), "a");
    EXPECT_EQ (subTracks[2]->getName(), "c");

    EXPECT_EQ (subTracks[1]->getParentTrack(), &top (0));
    EXPECT_EQ (subTracks[1]->getParentFolderTrack(), dynamic_cast<FolderTrack*> (&top (0)));
    EXPECT_EQ (subTracks[1]->getTrackDepth(), 1);
    EXPECT_EQ (top (1).getTrackDepth(), 0);
    EXPECT_TRUE (subTracks[1]->isAChildOf (top (0)));
    EXPECT_FALSE (top (1).isAChildOf (top (0)));
}

TEST_F (TrackTreeTest, RecursiveWalkIsDepthFirstAndStopsAtFalse)
{
    juce::StringArray visited;

    const bool completed = list->visitAllRecursive ([&] (Track& t)
                                                    {
                                                        visited.add (t.getName());
                                                        return t.getName() != "second";
                                                    });

    EXPECT_FALSE (completed);
    EXPECT_EQ (visited.joinIntoString (","), "folder,a,b,c,second");

    visited.clear();
    EXPECT_TRUE (list->visitAllRecursive ([&] (Track& t) { visited.add (t.getName()); return true; }));
    EXPECT_EQ (visited.joinIntoString (","), "folder,a,b,c,second,third");

    visited.clear();
    EXPECT_FALSE (list->visitAllTopLevel ([&] (Track& t) { visited.add (t.getName()); return t.getName() != "second"; }));
    EXPECT_EQ (visited.joinIntoString (","), "folder,second");
}

TEST_F (TrackTreeTest, SubTrackListFollowsTheChildTrackStates)
{
    auto& second = top (1);
    EXPECT_EQ (second.getSubTrackList(), nullptr);

    auto lane1 = makeState (IDs::AUTOMATIONTRACK, "lane1");
    auto lane2 = makeState (IDs::AUTOMATIONTRACK, "lane2");

    second.state.appendChild (lane1, nullptr);
    auto* created = second.getSubTrackList();
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (created->size(), 1);

    second.state.appendChild (lane2, nullptr);
    EXPECT_EQ (second.getSubTrackList(), created);
    EXPECT_EQ (created->size(), 2);

    // Other children don't count as tracks
    second.state.appendChild (juce::ValueTree (IDs::PLUGIN), nullptr);
    second.state.removeChild (lane1, nullptr);
    EXPECT_EQ (second.getSubTrackList(), created);
    EXPECT_EQ (created->size(), 1);

    second.state.removeChild (lane2, nullptr);
    EXPECT_EQ (second.getSubTrackList(), nullptr);
}

TEST_F (TrackTreeTest, MovingAStateIntoAFolderKeepsItsTrack)
{
    Track::Ptr third = &top (2);
    auto thirdState = third->state;

    level.removeChild (thirdState, nullptr);
    EXPECT_EQ (list->size(), 2);

    top (0).state.appendChild (thirdState, nullptr);

    auto subTracks = top (0).getAllSubTracks (false);
    ASSERT_EQ (subTracks.size(), 4);
    EXPECT_EQ (subTracks[3], third.get());
    EXPECT_EQ (third->getParentTrack(), &top (0));
    EXPECT_EQ (third->getParentFolderTrack(), dynamic_cast<FolderTrack*> (&top (0)));
}

TEST_F (TrackTreeTest, ACopyCarryingALiveTracksIDGetsATrackOfItsOwn)
{
    auto& second = top (1);
    auto copy = second.state.createCopy();
    level.appendChild (copy, nullptr);

    ASSERT_EQ (list->size(), 4);
    auto& copied = top (3);
    EXPECT_NE (&copied, &second);
    EXPECT_EQ (copied.state, copy);
    EXPECT_NE (copied.itemID, second.itemID);

    level.removeChild (copy, nullptr);
    EXPECT_EQ (list->size(), 3);
    EXPECT_EQ (&top (1), &second);
}

TEST_F (TrackTreeTest, InsertPointsFromTracksAndStates)
{
    auto& folder = top (0);
    auto* firstChild = folder.getAllSubTracks (false)[0];
    auto* secondChild = folder.getAllSubTracks (false)[1];

    auto before = TrackInsertPoint::fromTrack (*firstChild, true);
    EXPECT_EQ (before.parentTrackID, folder.itemID);
    EXPECT_FALSE (before.precedingTrackID.isValid());

    auto after = TrackInsertPoint::fromTrack (*firstChild, false);
    EXPECT_EQ (after.parentTrackID, folder.itemID);
    EXPECT_EQ (after.precedingTrackID, firstChild->itemID);

    EXPECT_EQ (TrackInsertPoint::fromTrack (*secondChild, true).precedingTrackID, firstChild->itemID);

    // Going back from a track state over a non-track sibling to the nearest track
    auto third = top (2).state;
    level.addChild (juce::ValueTree (IDs::PLUGIN), level.indexOf (third), nullptr);

    auto fromState = TrackInsertPoint::fromState (third);
    EXPECT_FALSE (fromState.parentTrackID.isValid());
    EXPECT_EQ (fromState.precedingTrackID, top (1).itemID);

    auto fromChildState = TrackInsertPoint::fromState (firstChild->state);
    EXPECT_EQ (fromChildState.parentTrackID, folder.itemID);
    EXPECT_FALSE (fromChildState.precedingTrackID.isValid());
}

//==============================================================================
TEST (TrackListSorting, NewTracksScheduleAnUndoableSortOfTheEditsTopLevel)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();
    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return ! edit->isStillLoading(); }));

    auto& um = edit->getUndoManager();
    auto& state = edit->state;

    // Put an audio track at the very front, ahead of the fixed tracks (a move doesn't sort).
    int firstAudio = -1;

    for (int i = 0; i < state.getNumChildren(); ++i)
        if (state.getChild (i).hasType (IDs::TRACK) && firstAudio < 0)
            firstAudio = i;

    ASSERT_GE (firstAudio, 0);
    auto movedAudio = state.getChild (firstAudio);
    state.moveChild (firstAudio, 0, nullptr);
    const auto orderBefore = getTopLevelTypes (*edit);

    um.beginNewTransaction();
    auto newTrack = makeState (IDs::TRACK, "new");
    state.appendChild (newTrack, &um);

    ASSERT_TRUE (quellmark::testing::runDispatchLoopUntil ([&] { return state.indexOf (movedAudio) > 0; }));

    int lastRank = 0;

    for (const auto& child : state)
    {
        EXPECT_GE (TrackList::getTrackStateOrder (child), lastRank) << child.getType().toString();
        lastRank = TrackList::getTrackStateOrder (child);
    }

    // Tracks of equal rank keep their relative order
    EXPECT_LT (state.indexOf (movedAudio), state.indexOf (newTrack));
    EXPECT_EQ (state.indexOf (newTrack), state.getNumChildren() - 1);

    um.undo();
    EXPECT_EQ (getTopLevelTypes (*edit), orderBefore);
    EXPECT_EQ (state.indexOf (movedAudio), 0);
}
