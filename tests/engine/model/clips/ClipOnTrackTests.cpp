#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tracks/AudioTrack.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

using namespace quellmark::engine;
using quellmark::testing::TestEdit;

namespace
{
    TimeRange range (double s, double e)    { return { TimePosition::fromUnits (s), TimePosition::fromUnits (e) }; }

    juce::Array<AudioTrack*> audioTracksOf (Edit& edit, int number)
    {
        edit.ensureNumberOfAudioTracks (number);
        juce::Array<AudioTrack*> tracks;

        edit.visitAllTracksRecursive ([&] (Track& t)
        {
            if (auto* at = dynamic_cast<AudioTrack*> (&t))
                tracks.add (at);

            return true;
        });

        return tracks;
    }
}

TEST (ClipOnTrack, NewClipsTakeTheHueOfTheirAudioTrack)
{
    TestEdit fixture;
    auto tracks = audioTracksOf (*fixture.edit, 4);
    ASSERT_GE (tracks.size(), 4);

    auto* clip = insertMIDIClip (*tracks[3], "Notes", range (0, 1));
    ASSERT_NE (clip, nullptr);
    EXPECT_NEAR (clip->getColour().getHue(), 3.0f / 9.0f, 0.01f);
    EXPECT_EQ (clip->getTrack(), tracks[3]);

    auto* first = insertMIDIClip (*tracks[0], "Notes", range (0, 1));
    ASSERT_NE (first, nullptr);
    EXPECT_NEAR (first->getColour().getHue(), 0.0f, 0.01f);
}

TEST (ClipOnTrack, AClipMovedToAnotherTrackKeepsItsObjectAndID)
{
    TestEdit fixture;
    auto tracks = audioTracksOf (*fixture.edit, 2);
    ASSERT_GE (tracks.size(), 2);

    Clip::Ptr clip = insertMIDIClip (*tracks[0], "Notes", range (0, 1));
    ASSERT_NE (clip, nullptr);
    const auto id = clip->itemID;

    EXPECT_TRUE (clip->moveTo (*tracks[1]));
    EXPECT_EQ (clip->getTrack(), tracks[1]);
    EXPECT_EQ (clip->itemID, id);
    EXPECT_TRUE (tracks[0]->getClips().isEmpty());
    ASSERT_EQ (tracks[1]->getClips().size(), 1);
    EXPECT_EQ (tracks[1]->getClips().getFirst(), clip.get());
}

TEST (ClipOnTrack, LinkedClipsOfTheSameKindFollowARename)
{
    TestEdit fixture;
    auto tracks = audioTracksOf (*fixture.edit, 1);
    ASSERT_GE (tracks.size(), 1);

    auto* a = insertMIDIClip (*tracks[0], "A", range (0, 1));
    auto* b = insertMIDIClip (*tracks[0], "B", range (2, 3));
    auto* other = insertNewClip (*tracks[0], TrackItem::Type::wave, "Audio", range (4, 5));
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    ASSERT_NE (other, nullptr);

    for (auto* c : { (Clip*) a, (Clip*) b, other })
        c->state.setProperty (IDs::linkID, "7", nullptr);

    a->setName ("Chorus");
    quellmark::testing::runDispatchLoopUntil ([&] { return b->getName() == "Chorus"; });

    EXPECT_EQ (b->getName(), "Chorus");
    EXPECT_EQ (other->getName(), "Audio");
}
