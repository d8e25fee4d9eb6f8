#include "engine/model/tracks/TrackItem.h"

#include "engine/model/clips/Clip.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;
using Type = TrackItem::Type;

TEST (TrackItem, WordsGiveTheirKinds)
{
    const std::pair<const char*, Type> cases[] = {
        { "wave", Type::wave },             { "midi", Type::midi },
        { "edit", Type::edit },             { "sequencer", Type::step },
        { "marker", Type::marker },         { "barsBeatsMarker", Type::marker },
        { "absoluteMarker", Type::marker }, { "pitch", Type::pitch },
        { "timesig", Type::timeSig },       { "collection", Type::collection },
        { "video", Type::video },           { "chord", Type::chord },
        { "arranger", Type::arranger },     { "container", Type::container },
        { "step", Type::unknown },          { "Wave", Type::unknown },
        { "", Type::unknown },              { "recording", Type::unknown },
    };

    for (const auto& [word, type] : cases)
        EXPECT_EQ (TrackItem::typeFromName (word), type) << word;

    EXPECT_EQ ((int) Type::timeSig, 7);
    EXPECT_EQ ((int) Type::container, 13);
}

TEST (TrackItem, KindsGiveTheirStateTypesAndNames)
{
    struct Case { Type type; juce::Identifier stateType; const char* name; };

    const Case cases[] = {
        { Type::unknown, {}, "" },
        { Type::wave, IDs::AUDIOCLIP, "New Audio Clip" },
        { Type::midi, IDs::MIDICLIP, "New MIDI Clip" },
        { Type::edit, IDs::EDITCLIP, "New Edit Clip" },
        { Type::step, IDs::STEPCLIP, "New Step Clip" },
        { Type::marker, IDs::MARKERCLIP, "New Marker" },
        { Type::pitch, {}, "" },
        { Type::timeSig, {}, "" },
        { Type::collection, {}, "" },
        { Type::video, {}, "" },
        { Type::recording, {}, "" },
        { Type::chord, IDs::CHORDCLIP, "" },
        { Type::arranger, IDs::ARRANGERCLIP, "New Arranger" },
        { Type::container, IDs::CONTAINERCLIP, "New Container Clip" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (TrackItem::clipStateTypeFor (c.type), c.stateType) << (int) c.type;
        EXPECT_EQ (TrackItem::newItemNameFor (c.type), c.name) << (int) c.type;
    }
}

TEST (TrackItem, ClipBeatsConvertEachEndAndTheOffsetAtTheStartTempo)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit();

    // 120 bpm held up to beat 4 (2 s), 60 bpm after it.
    edit->getTempoSequence().insertTempo (BeatPosition::fromUnits (4.0), 60.0, 0.0f, nullptr);

    edit->ensureNumberOfAudioTracks (1);
    ClipTrack* track = nullptr;

    edit->visitAllTracksRecursive ([&] (Track& t)
    {
        track = dynamic_cast<ClipTrack*> (&t);
        return track == nullptr;
    });

    ASSERT_NE (track, nullptr);

    const ClipPosition position { { TimePosition(), TimePosition::fromUnits (4.0) }, TimeDuration::fromUnits (2.0) };
    auto* clip = track->insertNewClip (Type::midi, "clip", position, nullptr);
    ASSERT_NE (clip, nullptr);

    EXPECT_NEAR (clip->getLengthInBeats().inUnits(), 6.0, 1.0e-9);
    EXPECT_NEAR (clip->getOffsetInBeats().inUnits(), 4.0, 1.0e-9);
    EXPECT_NEAR (clip->getTimeOfBeatFromStart ({}).inUnits(), 0.0, 1.0e-9);
    EXPECT_NEAR (clip->getTimeOfBeatFromStart (BeatDuration::fromUnits (5.0)).inUnits(), 3.0, 1.0e-9);
}
