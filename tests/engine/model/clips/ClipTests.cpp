#include "engine/model/clips/ArrangerClip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;

namespace
{
    struct Stored { double start, length, offset; };

    Stored storedPosition (const Clip& c)
    {
        return { (double) c.state[IDs::start], (double) c.state[IDs::length], (double) c.state[IDs::offset] };
    }

    TimePosition t (double s)   { return TimePosition::fromUnits (s); }
}

TEST (Clip, PositionWritesAreClampedIntoTheEdit)
{
    TestEdit fixture;

    struct Case
    {
        const char* what;
        double start, end, offset;
        std::function<void (Clip&)> change;
        Stored expected;
    };

    const Case cases[] =
    {
        { "negative start and offset",   0, 1, 0, [] (Clip& c) { c.setPosition ({ { t (-5), t (10) }, TimeDuration::fromUnits (-1) }); }, { 0, 10, 0 } },
        { "end before start",            0, 1, 0, [] (Clip& c) { c.setPosition ({ { t (3), t (1) }, {} }); },                              { 3, 0, 0 } },
        { "beyond the longest edit",     0, 1, 0, [] (Clip& c) { c.setPosition ({ { t (172900), t (173000) }, {} }); },                    { 172800, 0, 0 } },
        { "start keeping content",       2, 10, 1, [] (Clip& c) { c.setStart (t (4), true, false); },                                      { 4, 6, 3 } },
        { "start moving content",        2, 10, 1, [] (Clip& c) { c.setStart (t (4), false, false); },                                     { 4, 6, 1 } },
        { "start past the end",          2, 10, 0, [] (Clip& c) { c.setStart (t (12), false, false); },                                    { 12, 0, 0 } },
        { "start keeping length",        2, 10, 0, [] (Clip& c) { c.setStart (t (3), false, true); },                                      { 3, 8, 0 } },
        { "end moving content",          0, 10, 5, [] (Clip& c) { c.setEnd (t (20), false); },                                             { 0, 20, 0 } },
        { "end before the start",        5, 10, 0, [] (Clip& c) { c.setEnd (t (1), true); },                                               { 5, 0, 0 } },
        { "length keeps the offset",     1, 10, 2, [] (Clip& c) { c.setLength (TimeDuration::fromUnits (3)); },                            { 1, 3, 2 } },
        { "negative offset",             1, 10, 2, [] (Clip& c) { c.setOffset (TimeDuration::fromUnits (-4)); },                           { 1, 9, 0 } },
    };

    for (auto& c : cases)
    {
        auto* clip = fixture.addClip (c.start, c.end, c.offset);
        ASSERT_NE (clip, nullptr) << c.what;

        c.change (*clip);
        const auto s = storedPosition (*clip);
        EXPECT_DOUBLE_EQ (s.start, c.expected.start) << c.what;
        EXPECT_DOUBLE_EQ (s.length, c.expected.length) << c.what;
        EXPECT_DOUBLE_EQ (s.offset, c.expected.offset) << c.what;
        EXPECT_EQ (clip->getPosition().getStart(), t (c.expected.start)) << c.what;
    }
}

TEST (Clip, PositionChangesAreUndoable)
{
    TestEdit fixture;
    auto* clip = fixture.addClip (1, 2);
    ASSERT_NE (clip, nullptr);

    fixture.edit->getUndoManager().beginNewTransaction();
    clip->setStart (t (1.5), false, true);
    EXPECT_EQ (clip->getPosition().getStart(), t (1.5));

    fixture.edit->getUndoManager().undo();
    EXPECT_EQ (clip->getPosition().getStart(), t (1));
    EXPECT_EQ (clip->getPosition().getEnd(), t (2));
}

TEST (Clip, DamagedLengthsAreResetAndSpeedIsKeptInRange)
{
    TestEdit fixture;
    auto* clip = fixture.addClip (0, 1);
    ASSERT_NE (clip, nullptr);

    clip->setSpeedRatio (0);
    EXPECT_DOUBLE_EQ ((double) clip->state[IDs::speed], 0.01);
    clip->setSpeedRatio (50);
    EXPECT_DOUBLE_EQ (clip->getSpeedRatio(), 20.0);

    juce::ValueTree damaged (IDs::MIDICLIP);
    damaged.setProperty (IDs::length, 1.0e12, nullptr);
    damaged.setProperty (IDs::id, (juce::int64) fixture.edit->createNewItemID().getRawID(), nullptr);
    auto* loaded = insertClipWithState (*fixture.owner, damaged);
    ASSERT_NE (loaded, nullptr);
    EXPECT_DOUBLE_EQ ((double) loaded->state[IDs::length], 0.0);
}

TEST (Clip, FactoryMakesTheKindOfEachState)
{
    TestEdit fixture;

    struct Case { juce::Identifier type; const char* word; TrackItem::Type expected; };

    const Case cases[] =
    {
        { IDs::MIDICLIP,     "",          TrackItem::Type::midi },
        { IDs::ARRANGERCLIP, "",          TrackItem::Type::arranger },
        { IDs::CLIP,         "midi",      TrackItem::Type::midi },
        { IDs::CLIP,         "sequencer", TrackItem::Type::step },
        { IDs::CLIP,         "pitch",     TrackItem::Type::unknown },
        { IDs::TRACK,        "",          TrackItem::Type::unknown },
    };

    for (auto& c : cases)
    {
        juce::ValueTree v (c.type);

        if (*c.word != 0)
            v.setProperty (IDs::type, c.word, nullptr);

        auto clip = Clip::createClipForState (v, fixture.edit->createNewItemID(), *fixture.owner);

        if (c.expected == TrackItem::Type::unknown)
            EXPECT_EQ (clip, nullptr) << c.type.toString() << " " << c.word;
        else
            ASSERT_NE (clip, nullptr) << c.type.toString() << " " << c.word;

        if (clip != nullptr)
        {
            EXPECT_EQ (clip->type, c.expected) << c.word;
            EXPECT_EQ (v.getType(), c.type) << "the state itself is not changed";
        }
    }
}

TEST (Clip, NewClipsGetTheirKindsColourAndKeepTheirObjectWhenFoundAgain)
{
    TestEdit fixture;
    auto* clip = fixture.addClip (0, 1, 0, IDs::ARRANGERCLIP);
    ASSERT_NE (clip, nullptr);

    EXPECT_EQ (clip->getColour(), clip->getDefaultColour());
    EXPECT_TRUE (clip->state.hasProperty (IDs::colour));

    EXPECT_EQ (Clip::getClipForState (clip->state, *fixture.owner).get(), clip);
}

TEST (Clip, NextClipNames)
{
    const std::pair<const char*, const char*> cases[] =
    {
        { "Take10", "Take11" },
        { "Take007", "Take8" },
        { "Verse 9", "Verse 10" },
        { "Verse", "Verse 2" },
        { "", " 2" },
    };

    for (auto& c : cases)
        EXPECT_EQ (getNextClipName (c.first), juce::String (c.second)) << c.first;
}

TEST (Clip, RescaleKeepsStartsInTheEditAndSkipsKindsThatCannotStretch)
{
    TestEdit fixture;
    auto* step = fixture.addClip (2, 6, 0, IDs::STEPCLIP);
    auto* marker = fixture.addClip (2, 6, 0, IDs::MARKERCLIP);
    ASSERT_NE (step, nullptr);
    ASSERT_NE (marker, nullptr);

    // Doubling about 10 would start at -6, so the factor shrinks to 10 / 8.
    step->rescale (t (10), 2.0);
    EXPECT_EQ (step->getPosition().time, TimeRange (t (0), t (5)));
    EXPECT_DOUBLE_EQ (step->getSpeedRatio(), 1.0 / 1.25);

    marker->rescale (t (0), 2.0);
    EXPECT_EQ (marker->getPosition().time, TimeRange (t (2), t (6)));
}
