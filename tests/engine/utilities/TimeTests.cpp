#include <gtest/gtest.h>
#include "engine/utilities/Time.h"

using namespace quellmark::engine;

TEST (TimeTypes, RangesKeepTheirStartBeforeTheirEnd)
{
    EXPECT_EQ (TimeRange (4.0_tp, 2.0_tp), TimeRange (4.0_tp, 4.0_tp));
    EXPECT_EQ (TimeRange::between (4.0_tp, 2.0_tp), TimeRange (2.0_tp, 4.0_tp));
    EXPECT_TRUE (TimeRange (1.0_tp, 1.0_tp).isEmpty());
    EXPECT_EQ (TimeRange (1.0_tp, 3.0_tp).expanded (1.0_td), TimeRange (0.0_tp, 4.0_tp));
    EXPECT_EQ (TimeRange (1.0_tp, 3.0_tp).reduced (5.0_td), TimeRange (2.0_tp, 2.0_tp));
}

TEST (TimeTypes, IntersectionsAndContainmentAreHalfOpen)
{
    const TimeRange r (1.0_tp, 3.0_tp);

    EXPECT_TRUE (r.contains (1.0_tp));
    EXPECT_FALSE (r.contains (3.0_tp));
    EXPECT_TRUE (r.containsInclusive (3.0_tp));
    EXPECT_FALSE (r.overlaps (TimeRange (3.0_tp, 5.0_tp)));
    EXPECT_TRUE (r.overlaps (TimeRange (2.5_tp, 5.0_tp)));
    EXPECT_TRUE (r.getIntersectionWith (TimeRange (5.0_tp, 6.0_tp)).isEmpty());
    EXPECT_EQ (r.getIntersectionWith (TimeRange (2.0_tp, 6.0_tp)), TimeRange (2.0_tp, 3.0_tp));
    EXPECT_EQ (r.getUnionWith (TimeRange (5.0_tp, 6.0_tp)), TimeRange (1.0_tp, 6.0_tp));
}

TEST (TimeTypes, TreesStoreThemAsPlainNumbers)
{
    juce::ValueTree v ("T");
    juce::CachedValue<TimePosition> start (v, "start", nullptr);
    start = 2.5_tp;

    EXPECT_EQ ((double) v["start"], 2.5);
    v.setProperty ("start", 4.0, nullptr);
    EXPECT_EQ (start.get(), 4.0_tp);
}
