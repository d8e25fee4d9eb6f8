#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/CollectionClip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/tracks/TrackList.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/UIBehaviour.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    TimePosition secs (double s)    { return TimePosition::fromUnits (s); }

    struct ClipTrackTest  : public ::testing::Test
    {
        ClipTrackTest()
        {
            edit = testEngine.createEdit();
            quellmark::testing::runDispatchLoopUntil ([this] { return ! edit->isStillLoading(); });

            edit->visitAllTracksRecursive ([this] (Track& t)
                                           {
                                               if (auto* at = dynamic_cast<AudioTrack*> (&t))
                                               {
                                                   track = at;
                                                   return false;
                                               }

                                               return true;
                                           });
        }

        ~ClipTrackTest() override
        {
            track = nullptr;
            edit.reset();
        }

        // Appends a clip state directly, as undo or a loaded file would.
        Clip* addClipState (double start, double end, const juce::String& clipName, ClipTrack* target = nullptr)
        {
            target = target != nullptr ? target : track;
            juce::ValueTree v (IDs::MIDICLIP);
            setClipStateProperties (v, clipName, edit->createNewItemID(),
                                    { TimeRange (secs (start), secs (end)), {} });
            target->state.appendChild (v, &edit->getUndoManager());
            return target->findClipForID (EditItemID::fromID (v));
        }

        juce::StringArray getItemNames()
        {
            juce::StringArray names;

            for (int i = 0; i < track->getNumTrackItems(); ++i)
                names.add (track->getTrackItem (i)->getName());

            return names;
        }

        juce::Array<double> getClipTimes()
        {
            juce::Array<double> times;

            for (auto* c : track->getClips())
            {
                times.add (c->getPosition().getStart().inUnits());
                times.add (c->getPosition().getEnd().inUnits());
            }

            return times;
        }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit;
        AudioTrack* track = nullptr;
    };
}

//==============================================================================
TEST_F (ClipTrackTest, TrackItemsAreTheClipsInStartOrder)
{
    ASSERT_NE (track, nullptr);

    addClipState (8.0, 9.0, "late");
    addClipState (0.0, 2.0, "early");
    addClipState (4.0, 6.0, "middle");

    EXPECT_EQ (getItemNames().joinIntoString (","), "early,middle,late");

    // Moving a clip reorders the items
    auto* early = track->getTrackItem (0);
    dynamic_cast<Clip*> (early)->setPosition ({ TimeRange (secs (10.0), secs (11.0)), {} });
    EXPECT_EQ (getItemNames().joinIntoString (","), "middle,late,early");
    EXPECT_EQ (track->indexOfTrackItem (early), 2);
    EXPECT_EQ (track->getTrackItem (3), nullptr);
}

TEST_F (ClipTrackTest, NextItemIsTheOneUnderTheTimeOrAfterIt)
{
    ASSERT_NE (track, nullptr);
    addClipState (0.0, 2.0, "a");
    addClipState (4.0, 6.0, "b");

    const std::pair<double, int> cases[] = { { 1.0, 0 }, { 3.0, 1 }, { 5.0, 1 }, { 7.0, 2 }, { 0.0, 0 } };

    for (auto [time, expected] : cases)
        EXPECT_EQ (track->getIndexOfNextTrackItemAt (secs (time)), expected) << time;

    EXPECT_EQ (track->getNextTrackItemAt (secs (3.0))->getName(), "b");
    EXPECT_EQ (track->getNextTrackItemAt (secs (7.0)), nullptr);
}

TEST_F (ClipTrackTest, InsertingSpaceMovesTheClipsFromTheirMiddleOn)
{
    ASSERT_NE (track, nullptr);
    addClipState (4.0, 8.0, "a");
    addClipState (9.0, 12.0, "b");     // middle 10.5
    addClipState (20.0, 22.0, "c");

    track->insertSpaceIntoTrack (secs (10.0), TimeDuration::fromUnits (2.0));
    EXPECT_EQ (getClipTimes(), juce::Array<double> ({ 4.0, 8.0, 11.0, 14.0, 22.0, 24.0 }));
}

TEST_F (ClipTrackTest, InsertedSpaceIsLimitedToTheLongestEdit)
{
    ASSERT_NE (track, nullptr);
    addClipState (172790.0, 172795.0, "end");

    track->insertSpaceIntoTrack (secs (0.0), TimeDuration::fromUnits (100.0));

    auto pos = track->getClips()[0]->getPosition();
    EXPECT_DOUBLE_EQ (pos.getStart().inUnits(), 172800.0);
    EXPECT_LE (pos.getEnd().inUnits(), 172800.0);
}

TEST_F (ClipTrackTest, FindsOnlyItsOwnClips)
{
    ASSERT_NE (track, nullptr);
    auto* clip = addClipState (0.0, 1.0, "mine");
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (track->findClipForID (clip->itemID), clip);

    // A clip track holding an automation lane: the lane's search is not the track's
    track->state.appendChild (juce::ValueTree (IDs::AUTOMATIONTRACK), nullptr);
    ASSERT_NE (track->getSubTrackList(), nullptr);
    EXPECT_EQ (track->findClipForID (EditItemID::fromRawID (999999)), nullptr);
}

TEST_F (ClipTrackTest, AddClipMovesAClipFromAnotherTrack)
{
    ASSERT_NE (track, nullptr);
    auto other = edit->createTrack (juce::ValueTree (IDs::TRACK));
    edit->state.appendChild (other->state, nullptr);

    AudioTrack* otherTrack = nullptr;
    edit->visitAllTracks ([&] (Track& t)
                          {
                              if (t.state == other->state)
                                  otherTrack = dynamic_cast<AudioTrack*> (&t);
                              return otherTrack == nullptr;
                          }, false);
    ASSERT_NE (otherTrack, nullptr);

    Clip::Ptr clip = addClipState (0.0, 1.0, "travelling", otherTrack);
    ASSERT_NE (clip, nullptr);

    EXPECT_TRUE (track->addClip (clip.get()));
    EXPECT_EQ (track->findClipForID (clip->itemID), clip.get());
    EXPECT_EQ (otherTrack->findClipForID (clip->itemID), nullptr);
    EXPECT_FALSE (track->addClip (nullptr));
}

TEST_F (ClipTrackTest, ClipsSharingAGroupFormOneCollectionClip)
{
    ASSERT_NE (track, nullptr);
    auto* a = addClipState (2.0, 5.0, "a");
    auto* b = addClipState (4.0, 9.0, "b");
    ASSERT_TRUE (a != nullptr && b != nullptr);

    const auto group = edit->createNewItemID();
    a->setGroup (group);
    b->setGroup (group);

    auto& collections = track->getCollectionClipList().collectionClips;
    ASSERT_EQ (collections.size(), 1);
    EXPECT_EQ (collections[0]->getClips().size(), 2);
    EXPECT_EQ (collections[0]->getPosition().getStart().inUnits(), 2.0);
    EXPECT_EQ (collections[0]->getPosition().getEnd().inUnits(), 9.0);
    EXPECT_EQ (track->getNumTrackItems(), 3);

    // Leaving the group shrinks it; the last one out removes it
    a->setGroup ({});
    ASSERT_EQ (collections.size(), 1);
    EXPECT_EQ (collections[0]->getPosition().getStart().inUnits(), 4.0);

    b->setGroup (edit->createNewItemID());
    ASSERT_EQ (collections.size(), 1);
    EXPECT_NE (collections[0]->getGroupID(), group);

    track->state.removeChild (b->state, nullptr);
    EXPECT_TRUE (collections.isEmpty());
    EXPECT_EQ (track->getNumTrackItems(), 1);
}

TEST_F (ClipTrackTest, NewClipsAreNamedForTheirKindAndSelectedAlone)
{
    ASSERT_NE (track, nullptr);
    SelectionManager selection (testEngine.engine);
    addClipState (0.0, 1.0, "existing");
    selection.select (track->getClips()[0]);

    auto* midi = track->insertMIDIClip (TimeRange (secs (2.0), secs (3.0)), &selection);
    ASSERT_NE (midi, nullptr);
    EXPECT_EQ (midi->getName(), "New MIDI Clip");
    EXPECT_EQ (selection.getNumObjectsSelected(), 1);
    EXPECT_TRUE (selection.isSelected (midi));

    auto* step = track->insertNewClip (TrackItem::Type::step, TimeRange (secs (4.0), secs (5.0)), nullptr);
    ASSERT_NE (step, nullptr);
    EXPECT_EQ (step->getName(), TrackItem::newItemNameFor (TrackItem::Type::step));
    EXPECT_DOUBLE_EQ (step->getPosition().getStart().inUnits(), 4.0);
    EXPECT_TRUE (selection.isSelected (midi));
    EXPECT_EQ (track->getClips().size(), 3);
}

//==============================================================================
TEST (ClipTrackLimits, AFullTrackRefusesAnotherClipAndLeavesItWhereItWas)
{
    quellmark::testing::TestEngine testEngine ("clip-limits");
    testEngine.behaviour.limits.maxClipsInTrack = 2;
    const auto& messages = testEngine.ui.infoMessages;
    auto ownedEdit = testEngine.createEdit();
    auto& edit = *ownedEdit;
    juce::Array<AudioTrack*> tracks;

    for (int i = 0; i < 2; ++i)
        edit.state.appendChild (juce::ValueTree (IDs::TRACK), nullptr);

    edit.visitAllTracksRecursive ([&] (Track& t)
                                  {
                                      if (auto* at = dynamic_cast<AudioTrack*> (&t))
                                          tracks.add (at);
                                      return true;
                                  });
    ASSERT_GE (tracks.size(), 2);

    auto addState = [&] (AudioTrack& t, double start)
    {
        juce::ValueTree v (IDs::MIDICLIP);
        setClipStateProperties (v, "c", edit.createNewItemID(), { TimeRange (TimePosition::fromUnits (start), TimePosition::fromUnits (start + 1.0)), {} });
        t.state.appendChild (v, nullptr);
        return t.findClipForID (EditItemID::fromID (v));
    };

    addState (*tracks[0], 0.0);
    addState (*tracks[0], 2.0);
    auto* outsider = addState (*tracks[1], 4.0);
    ASSERT_NE (outsider, nullptr);

    EXPECT_FALSE (tracks[0]->addClip (outsider));
    EXPECT_EQ (tracks[0]->getClips().size(), 2);
    EXPECT_EQ (tracks[1]->findClipForID (outsider->itemID), outsider);
    EXPECT_EQ (messages, juce::StringArray ("Can't add any more clips to this track!"));
}
