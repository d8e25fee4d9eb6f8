#include "engine/model/edit/EditUtilities.h"

#include "engine/midi/MidiList.h"
#include "engine/midi/MidiNote.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "tests/engine/model/edit/RegionEditTestEdit.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    TimeRange seconds (double start, double end)
    {
        return { TimePosition::fromUnits (start), TimePosition::fromUnits (end) };
    }

    struct TimeRegionEditsTests  : public ::testing::Test
    {
        quellmark::testing::RegionEditTestEdit t;
    };
}

TEST_F (TimeRegionEditsTests, DeletingARegionOfAClipCutsOnlyWhereTheyOverlap)
{
    struct Case { double start, end; const char* expected; };

    const Case cases[] = {
        { 4.0, 6.0,   "2..4 6..10" },   // inside: split in two
        { 0.0, 4.0,   "4..10" },        // over the front
        { 8.0, 12.0,  "2..8" },         // over the back
        { 0.0, 12.0,  "" },             // over the whole clip
        { 0.0, 2.0,   "2..10" },        // ends where the clip starts
        { 10.0, 12.0, "2..10" },        // starts where the clip ends
        { 12.0, 14.0, "2..10" },        // wholly after: must not lengthen the clip
    };

    for (auto& c : cases)
    {
        auto clip = t.addClip ("A", 2.0, 10.0);
        deleteRegionOfClip (*clip, seconds (c.start, c.end));
        EXPECT_EQ (t.clipRanges ("A"), c.expected) << c.start << ".." << c.end;

        for (auto remaining : juce::Array<Clip*> (t.audioTrack ("A").getClips()))
            remaining->removeFromParent();
    }
}

TEST_F (TimeRegionEditsTests, DeletingARegionOfTracksClosesTheGapOnlyWhenAsked)
{
    t.addClip ("A", 2.0, 10.0);
    t.addClip ("A", 12.0, 14.0);
    deleteRegionOfTracks (*t.edit, seconds (4.0, 6.0), false, true, nullptr);
    EXPECT_EQ (t.clipRanges ("A"), "2..4 4..8 10..12");

    t.addClip ("D", 2.0, 10.0);
    t.addClip ("D", 12.0, 14.0);
    t.edit->getUndoManager().beginNewTransaction();
    deleteRegionOfTracks (*t.edit, seconds (4.0, 6.0), false, false, nullptr);
    EXPECT_EQ (t.clipRanges ("D"), "2..4 6..10 12..14");

    // Ranges of a tenth of a millisecond or less are ignored.
    deleteRegionOfTracks (*t.edit, seconds (3.0, 3.00005), false, true, nullptr);
    EXPECT_EQ (t.clipRanges ("D"), "2..4 6..10 12..14");
}

TEST_F (TimeRegionEditsTests, DeletingARegionOfSelectedTracksCutsTheirSubTracksAndKeepsTheSelection)
{
    t.addClip ("A", 2.0, 10.0);
    t.addClip ("B", 2.0, 10.0);
    t.manager->select (&t.track ("F"));

    auto& tempos = t.edit->getTempoSequence();
    tempos.insertTempo (BeatPosition::fromUnits (16.0), 90.0, 1.0f, nullptr);
    const auto temposBefore = tempos.getNumTempos();

    deleteRegionOfTracks (*t.edit, seconds (4.0, 6.0), true, true, t.manager.get());

    EXPECT_EQ (t.clipRanges ("B"), "2..4 4..8");
    EXPECT_EQ (t.clipRanges ("A"), "2..10");
    EXPECT_EQ (tempos.getNumTempos(), temposBefore);    // the tempo track was not selected
    ASSERT_EQ (t.manager->getNumObjectsSelected(), 1);
    EXPECT_EQ (t.manager->getSelectedObject (0), &t.track ("F"));
}

TEST_F (TimeRegionEditsTests, DeletingARegionOfSelectedClipsSelectsSplitPartsAndWarnsWhenNothingOverlaps)
{
    auto clip = t.addClip ("A", 2.0, 10.0);
    t.addClip ("A", 12.0, 14.0);
    t.manager->select (clip);

    deleteRegionOfSelectedClips (*t.manager, seconds (20.0, 22.0), false, false);
    EXPECT_EQ (t.ui.warningMessages, juce::StringArray ("None of the selected clips lay between the in/out marks"));
    EXPECT_EQ (t.clipRanges ("A"), "2..10 12..14");

    // The split clip leaves the selection and its right-hand part joins it.
    deleteRegionOfSelectedClips (*t.manager, seconds (4.0, 6.0), true, true);
    EXPECT_EQ (t.clipRanges ("A"), "2..4 4..8 10..12");
    ASSERT_EQ (t.manager->getNumObjectsSelected(), 1);
    EXPECT_EQ (dynamic_cast<Clip*> (t.manager->getSelectedObject (0))->getPosition().time, seconds (4.0, 8.0));
}

TEST_F (TimeRegionEditsTests, MovedClipsStopAtZeroAndKeepTheirLength)
{
    auto clip = t.addClip ("A", 1.0, 3.0);
    moveClipsBy (false, { clip }, TimeDuration::fromUnits (-3.0));
    EXPECT_EQ (t.clipRanges ("A"), "0..2");
}

TEST_F (TimeRegionEditsTests, SelectedClipsCloseUpToTheirNeighboursOrTheCursor)
{
    struct Case { ClipMoveTarget target; double cursor; const char* expected; };

    const Case cases[] = {
        { ClipMoveTarget::closeUpToPrevious, 0.0,  "0..3 3..4 6..7 12..13" },
        { ClipMoveTarget::closeUpToNext,     0.0,  "0..3 8..9 11..12 12..13" },
        { ClipMoveTarget::startToPlayCursor, 20.0, "0..3 12..13 20..21 23..24" },
        { ClipMoveTarget::endToPlayCursor,   20.0, "0..3 12..13 16..17 19..20" },
    };

    for (auto& c : cases)
    {
        t.addClip ("A", 0.0, 3.0);
        SelectableList selection;
        selection.add (t.addClip ("A", 5.0, 6.0));
        selection.add (t.addClip ("A", 8.0, 9.0));
        t.addClip ("A", 12.0, 13.0);
        t.edit->getTransport().setPosition (TimePosition::fromUnits (c.cursor));

        moveSelectedClipsTo (selection, *t.edit, c.target, false);
        EXPECT_EQ (t.clipRanges ("A"), c.expected) << (int) c.target;

        for (auto remaining : juce::Array<Clip*> (t.audioTrack ("A").getClips()))
            remaining->removeFromParent();
    }
}

TEST_F (TimeRegionEditsTests, MergingMidiClipsKeepsWhatEachPlayedWhereItPlayedIt)
{
    auto first = dynamic_cast<MidiClip*> (t.addClip ("A", 0.0, 4.0));
    auto second = dynamic_cast<MidiClip*> (t.addClip ("A", 6.0, 8.0));
    ASSERT_TRUE (first != nullptr && second != nullptr);

    // 120 bpm: the first clip starts one second (two beats) into its content.
    first->setOffset (TimeDuration::fromUnits (1.0));

    for (int beat = 0; beat < 12; ++beat)
        first->getSequence().addNote (60 + beat, BeatPosition::fromUnits (beat), BeatDuration::fromUnits (0.5), 100, 0, nullptr);

    second->getSequence().addNote (40, BeatPosition::fromUnits (0.0), BeatDuration::fromUnits (0.5), 100, 0, nullptr);

    EXPECT_EQ (mergeSelectedClips ({ second, first }), juce::String());

    auto& clips = t.audioTrack ("A").getClips();
    ASSERT_EQ (clips.size(), 1);
    auto merged = dynamic_cast<MidiClip*> (clips.getFirst());
    ASSERT_NE (merged, nullptr);
    EXPECT_EQ (merged->getPosition().time, seconds (0.0, 8.0));
    EXPECT_EQ (merged->getPosition().getOffset(), TimeDuration());

    juce::StringArray notes;

    for (auto n : merged->getSequence().getNotes())
        notes.add (juce::String (n->getNoteNumber()) + "@" + juce::String (n->getStartBeat().inUnits()));

    // Beats 2 to 9 of the first clip now start at 0; the second clip's note lands 6 s (12 beats) in.
    EXPECT_EQ (notes.joinIntoString (" "), "62@0 63@1 64@2 65@3 66@4 67@5 68@6 69@7 40@12");
}

TEST_F (TimeRegionEditsTests, MergingNothingOrClipsOnFrozenTracksIsRefused)
{
    EXPECT_EQ (mergeSelectedClips ({}), "No clips to merge");

    auto clip = dynamic_cast<MidiClip*> (t.addClip ("A", 0.0, 4.0));
    EXPECT_EQ (mergeSelectedClips ({ clip, nullptr }), "Unable to merge clips on frozen tracks");
    EXPECT_EQ (t.clipRanges ("A"), "0..4");
}

TEST_F (TimeRegionEditsTests, InsertingSpaceSplitsClipsAtItsStartAndMovesWhatFollows)
{
    t.addClip ("A", 2.0, 6.0);
    t.edit->insertSpace (seconds (4.0, 6.0));
    EXPECT_EQ (t.clipRanges ("A"), "2..4 6..8");

    // Four beats at beat 8, at 120 bpm in 4/4: two seconds at 4 s.
    t.addClip ("D", 2.0, 6.0);
    t.edit->insertSpaceOfBeats ({ BeatPosition::fromUnits (8.0), BeatPosition::fromUnits (12.0) });
    EXPECT_EQ (t.clipRanges ("D"), "2..4 6..8");
}
