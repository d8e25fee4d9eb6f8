#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/TrackCompManager.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;

namespace
{
    using TrackComp = TrackCompManager::TrackComp;

    /** An edit with audio tracks A and B and one comp in seconds. */
    struct TrackCompTest  : public ::testing::Test
    {
        TrackCompTest()
        {
            juce::ValueTree state (IDs::EDIT);

            for (auto name : { "A", "B" })
            {
                juce::ValueTree t (IDs::TRACK);
                t.setProperty (IDs::name, name, nullptr);
                state.appendChild (t, nullptr);
            }

            edit = testEngine.createEdit (state);

            for (auto* t : getAllTracks (*edit))
                if (auto* at = dynamic_cast<AudioTrack*> (t))
                    (at->getName() == "A" ? a : b) = at;

            edit->state.getChildWithName (IDs::TRACKCOMPS).appendChild (juce::ValueTree (IDs::TRACKCOMP), nullptr);
            comp = edit->getTrackCompManager().getTrackComp (0);
        }

        ~TrackCompTest() override
        {
            edit.reset();
        }

        /** Sections given as (track, end) pairs; a null track is a silent gap. */
        void setSections (const std::vector<std::pair<Track*, double>>& sections)
        {
            comp->state.removeAllChildren (nullptr);

            for (auto& s : sections)
                comp->addSection (s.first, s.second);
        }

        /** "track start..end" per section, the track as A, B or - for none. */
        juce::String describeSections() const
        {
            juce::StringArray texts;

            for (auto& s : comp->getSectionsForTrack (nullptr))
            {
                auto id = s.section->trackID;
                auto name = id == a->itemID ? "A" : (id == b->itemID ? "B" : (id.isValid() ? "?" : "-"));
                texts.add (juce::String (name) + " " + juce::String (s.start) + ".." + juce::String (s.end));
            }

            return texts.joinIntoString (", ");
        }

        static juce::String describe (const juce::Array<TimeRange>& ranges)
        {
            juce::StringArray texts;

            for (auto& r : ranges)
                texts.add (juce::String (r.getStart().inUnits(), 4) + ".."
                           + (r.getEnd().inUnits() == std::numeric_limits<double>::max() ? juce::String ("max")
                                                                                          : juce::String (r.getEnd().inUnits(), 4)));

            return texts.joinIntoString (", ");
        }

        static juce::String describe (TimeRange range)
        {
            juce::Array<TimeRange> ranges;
            ranges.add (range);
            return describe (ranges);
        }

        quellmark::testing::TestEngine testEngine;
        std::unique_ptr<Edit> edit;
        AudioTrack* a = nullptr;
        AudioTrack* b = nullptr;
        TrackComp* comp = nullptr;
    };
}

//==============================================================================
TEST_F (TrackCompTest, CompsAreNamedByIndexUnlessNamedAndRenamingIsUndoable)
{
    auto& manager = edit->getTrackCompManager();
    edit->state.getChildWithName (IDs::TRACKCOMPS).appendChild (juce::ValueTree (IDs::TRACKCOMP), nullptr);

    EXPECT_EQ (manager.getNumTrackComps(), 2);
    EXPECT_EQ (manager.getCompName (-1), "<None>");
    EXPECT_EQ (manager.getCompName (0), "Comp Group 0");
    EXPECT_EQ (manager.getCompName (5), "Comp Group 5");

    edit->getUndoManager().beginNewTransaction();
    manager.setCompName (1, "Vocals");
    manager.setCompName (7, "Nowhere");
    EXPECT_EQ (manager.getCompNames(), juce::StringArray ({ "Comp Group 0", "Vocals" }));
    EXPECT_EQ (manager.getTrackComp (1)->name.get(), "Vocals");

    edit->getUndoManager().undo();
    EXPECT_EQ (manager.getCompName (1), "Comp Group 1");

    EXPECT_EQ (comp->getSelectableDescription(), "Track Comp Group");
    EXPECT_EQ (comp->includedColour.get(), juce::Colour (0xff008000));
    EXPECT_EQ (comp->excludedColour.get(), juce::Colour (0xffff0000));
    EXPECT_EQ (comp->timeFormat.get(), TrackComp::TimeFormat::seconds);
}

TEST_F (TrackCompTest, SectionsAreKeptSortedAndFollowTheirTrees)
{
    comp->addSection (a, 9.0);
    comp->addSection (b, 5.0);
    comp->addSection (a, 2.0);
    EXPECT_EQ (describeSections(), "A 0..2, B 2..5, A 5..9");

    // Editing the tree directly (as undo does) updates the sections.
    comp->state.getChild (0).setProperty (IDs::end, 1.0, nullptr);
    TrackCompManager::CompSection::setTrack (comp->state.getChild (1), {}, nullptr);
    EXPECT_EQ (describeSections(), "A 0..1, - 1..5, A 5..9");

    // Adding is undoable and the undo releases the section.
    edit->getUndoManager().beginNewTransaction();
    comp->addSection (b, 12.0);
    EXPECT_EQ (comp->objects.size(), 4);
    edit->getUndoManager().undo();
    EXPECT_EQ (comp->objects.size(), 3);
    EXPECT_EQ (describeSections(), "A 0..1, - 1..5, A 5..9");

    // A section ending before the one before it is empty rather than negative.
    comp->state.getChild (1).setProperty (IDs::end, 0.5, nullptr);
    EXPECT_EQ (describeSections(), "A 0..1, - 1..1, A 0.5..9");
}

TEST_F (TrackCompTest, MuteTimesAreTheGapsBetweenTheCrossfadedSectionsOfATrack)
{
    setSections ({ { a, 2.0 }, { b, 5.0 }, { a, 9.0 } });

    auto sections = comp->getSectionsForTrack (a);
    ASSERT_EQ (sections.size(), 2);
    EXPECT_EQ (sections[1].start, 5.0);
    EXPECT_EQ (sections[1].end, 9.0);

    auto heard = comp->getNonMuteTimes (*a, 0.02);
    EXPECT_EQ (describe (heard), "-0.0100..2.0100, 4.9900..9.0100");
    EXPECT_EQ (describe (TrackComp::getMuteTimes (heard)), "-0.0100..-0.0100, 2.0100..4.9900, 9.0100..max");
    EXPECT_EQ (describe (TrackComp::getMuteTimes ({})), "0.0000..max");

    // Neighbouring sections of one track meet in the middle of their crossfade.
    setSections ({ { a, 2.0 }, { a, 5.0 } });
    EXPECT_EQ (describe (comp->getNonMuteTimes (*a, 0.02)), "-0.0100..2.0000, 2.0000..5.0100");
    juce::Array<TimeRange> one;
    one.add (TimeRange (1.0_tp, 2.0_tp));
    EXPECT_EQ (describe (TrackComp::getMuteTimes (one)), "0.0000..1.0000, 2.0000..max");
}

TEST_F (TrackCompTest, TheTimeRangeCoversSectionsWithATrackInSeconds)
{
    EXPECT_TRUE (comp->getTimeRange() == TimeRange());

    setSections ({ { nullptr, 2.0 }, { a, 5.0 } });
    EXPECT_EQ (describe (comp->getTimeRange()), "1.9900..5.0100");

    testEngine.engine.getPropertyStorage().setSetting (SettingID::compCrossfadeMs, 100);
    EXPECT_EQ (describe (comp->getTimeRange()), "1.9500..5.0500");

    // Beats are converted at the edit's tempo (120 bpm: two beats a second).
    comp->timeFormat = TrackComp::TimeFormat::beats;
    EXPECT_EQ (describe (comp->getTimeRange()), "0.9500..2.5500");
    EXPECT_EQ (describe (comp->getNonMuteTimes (*a, 0.0)), "1.0000..2.5000");
}

TEST_F (TrackCompTest, MovingASectionKeepsItsLengthAndReplacesWhatItCovers)
{
    const struct { const char* name; int section; double distance; const char* result; } cases[] =
    {
        { "first right",            0,  1.0, "- 0..1, A 1..3, B 3..5, A 5..9" },
        { "first left",             0, -1.0, "A 0..2, B 2..5, A 5..9" },
        { "middle past the start",  1, -3.0, "B 0..3, A 3..9" },
        { "middle over the next",   1,  5.0, "A 0..7, B 7..10" },
        { "not at all",             2,  0.0, "A 0..2, B 2..5, A 5..9" },
    };

    for (auto& c : cases)
    {
        setSections ({ { a, 2.0 }, { b, 5.0 }, { a, 9.0 } });
        comp->moveSection (comp->objects[c.section], c.distance);
        EXPECT_EQ (describeSections(), juce::String (c.result)) << c.name;
    }
}

TEST_F (TrackCompTest, MovingASectionEndRemovesCoveredSectionsAndKeepsAMinimumLength)
{
    const struct { const char* name; int section; double end; const char* result; } cases[] =
    {
        { "shorter",        1, 4.0,  "A 0..2, B 2..4, A 4..9" },
        { "to its start",   1, 2.0,  "A 0..2, B 2..2.01, A 2.01..9" },
        { "before start",   1, 1.0,  "A 0..2, B 2..2.01, A 2.01..9" },
        { "over the next",  0, 6.0,  "A 0..6, A 6..9" },
        { "past the last",  1, 12.0, "A 0..2, B 2..12" },
    };

    for (auto& c : cases)
    {
        setSections ({ { a, 2.0 }, { b, 5.0 }, { a, 9.0 } });
        comp->moveSectionEnd (comp->objects[c.section], c.end);
        EXPECT_EQ (describeSections(), juce::String (c.result)) << c.name;
    }
}

TEST_F (TrackCompTest, RemovingASectionLeavesAGapOrMergesIntoOne)
{
    const struct { const char* name; std::vector<std::pair<Track*, double>> sections; int section; const char* result; } cases[] =
    {
        { "before a track",     { { a, 2.0 }, { b, 5.0 } },                     0, "- 0..2, B 2..5" },
        { "before a gap",       { { a, 2.0 }, { nullptr, 5.0 }, { b, 9.0 } },   0, "- 0..5, B 5..9" },
        { "last after a gap",   { { a, 2.0 }, { nullptr, 5.0 }, { b, 9.0 } },   2, "A 0..2" },
        { "last after a track", { { a, 2.0 }, { b, 5.0 } },                     1, "A 0..2" },
        { "the only one",       { { a, 2.0 } },                                 0, "A 0..2" },
    };

    for (auto& c : cases)
    {
        setSections (c.sections);
        comp->removeSection (comp->objects[c.section]);
        EXPECT_EQ (describeSections(), juce::String (c.result)) << c.name;
    }
}

TEST_F (TrackCompTest, SplittingGivesTheNewFirstPartTheSameTrack)
{
    setSections ({ { a, 2.0 }, { b, 5.0 } });
    edit->getUndoManager().beginNewTransaction();

    auto* first = comp->splitSectionAt (3.0);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->end, 3.0);
    EXPECT_EQ (describeSections(), "A 0..2, B 2..3, B 3..5");

    edit->getUndoManager().beginNewTransaction();
    comp->splitSectionAt (7.0);
    EXPECT_EQ (describeSections(), "A 0..2, B 2..3, B 3..5, - 5..7");

    // Every change is one undoable step of the edit.
    edit->getUndoManager().undo();
    edit->getUndoManager().undo();
    EXPECT_EQ (describeSections(), "A 0..2, B 2..5");
}

TEST_F (TrackCompTest, ChangingTheTimeFormatConvertsSectionEnds)
{
    setSections ({ { a, 3.0 }, { b, 5.0 } });

    comp->convertSectionTimes (TrackComp::TimeFormat::seconds, TrackComp::TimeFormat::beats);
    EXPECT_EQ (describeSections(), "A 0..6, B 6..10");

    comp->convertSectionTimes (TrackComp::TimeFormat::beats, TrackComp::TimeFormat::beats);
    EXPECT_EQ (describeSections(), "A 0..6, B 6..10");

    comp->convertSectionTimes (TrackComp::TimeFormat::beats, TrackComp::TimeFormat::seconds);
    EXPECT_EQ (describeSections(), "A 0..3, B 3..5");
}

TEST_F (TrackCompTest, CompsAreReadBackFromASavedEdit)
{
    comp->name = "Takes";
    comp->timeFormat = TrackComp::TimeFormat::beats;
    setSections ({ { a, 2.0 }, { b, 5.0 } });

    auto saved = edit->state.createCopy();
    auto xml = saved.getChildWithName (IDs::TRACKCOMPS).toXmlString();
    EXPECT_TRUE (xml.contains ("timecodeFormat=\"1\"")) << xml;
    EXPECT_TRUE (xml.contains ("end=\"5.0\"") || xml.contains ("end=\"5\"")) << xml;

    const auto idOfA = a->itemID;
    edit.reset();
    edit = testEngine.createEdit (saved);

    auto* loaded = edit->getTrackCompManager().getTrackComp (0);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (edit->getTrackCompManager().getCompName (0), "Takes");
    EXPECT_EQ (loaded->timeFormat.get(), TrackComp::TimeFormat::beats);
    ASSERT_EQ (loaded->objects.size(), 2);
    EXPECT_EQ (loaded->objects[0]->trackID, idOfA);
    EXPECT_EQ (loaded->objects[1]->end, 5.0);
}
