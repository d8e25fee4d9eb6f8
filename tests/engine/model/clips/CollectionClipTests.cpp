#include "engine/model/clips/CollectionClip.h"
#include "engine/model/tracks/Track.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;
using quellmark::testing::TestEdit;

namespace
{
    TimePosition t (double s)   { return TimePosition::fromUnits (s); }
}

TEST (CollectionClip, SpansItsClipsAndHoldsEachOnce)
{
    TestEdit fixture;
    auto* a = fixture.addClip (2, 5);
    auto* b = fixture.addClip (4, 9);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    Track* anyTrack = nullptr;
    fixture.edit->visitAllTracksRecursive ([&] (Track& tr) { anyTrack = &tr; return false; });
    ASSERT_NE (anyTrack, nullptr);

    CollectionClip::Ptr collection (new CollectionClip (*anyTrack));
    EXPECT_EQ (collection->type, TrackItem::Type::collection);
    EXPECT_FALSE (collection->itemID.isValid());

    collection->addClip (a);
    collection->addClip (b);
    collection->addClip (a);
    EXPECT_EQ (collection->getClips().size(), 2);

    collection->updateRange();
    EXPECT_EQ (collection->getPosition().time, TimeRange (t (2), t (9)));
    EXPECT_EQ (collection->getPosition().offset, TimeDuration());

    collection->setDragging (true);
    collection->removeClip (a);
    EXPECT_EQ (collection->getClips().size(), 2) << "kept while dragged";

    collection->setDragging (false);
    collection->removeClip (a);
    collection->removeClip (b);
    EXPECT_TRUE (collection->getClips().isEmpty());

    collection->updateRange();
    EXPECT_EQ (collection->getRange(), TimeRange (t (2), t (9))) << "an empty collection keeps its last range";
}
