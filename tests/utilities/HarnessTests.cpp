#include <gtest/gtest.h>
#include "tests/common/TestHelpers.h"

TEST (Harness, EveryRunHasItsOwnHome)
{
    auto home = quellmark::testing::getTestHome();
    EXPECT_TRUE (home.isDirectory());
    EXPECT_TRUE (home.getFullPathName().contains ("test-homes"));
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::tempDirectory).isAChildOf (home));
}
