#include <gtest/gtest.h>
#include "tests/common/TestHelpers.h"
#include "tests/utilities/FileTimeTestHelpers.h"
#include "utilities/FavouritesList.h"
#include "utilities/FileWatcher.h"

using namespace quellmark_utilities;
using quellmark::testing::createTemporaryFolder;
using quellmark::testing::runDispatchLoopUntil;
using quellmark::testing::waitUntilTheClockPasses;

namespace
{
    struct ChangeCounter  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override    { ++count; }
        int count = 0;
    };
}

TEST (FavouritesList, KeepsASortedSetInAUtf8File)
{
    auto file = createTemporaryFolder ("favourites").getChildFile ("sub/Favourites.txt");
    FavouritesList list (file);
    EXPECT_TRUE (file.getParentDirectory().isDirectory());

    int changes = 0;
    list.onChanged = [&] { ++changes; };

    for (auto item : { "Item 1.test", "Item 2.test", "\xc3\x9c" "ber.test", "Item 0.test" })
        list.setFavourite (juce::String::fromUTF8 (item), true);

    EXPECT_EQ (changes, 4);

    for (auto item : { "Item 0.test", "Item 1.test", "Item 2.test" })
        EXPECT_TRUE (list.contains (item)) << item;

    // Sorted by code point ("U with diaeresis" comes after every ASCII letter), UTF-8
    // without a byte-order mark, one per line, no line feed after the last.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("Item 0.test\nItem 1.test\nItem 2.test\n\xc3\x9c" "ber.test"));

    list.setFavourite ("Item 1.test", false);
    EXPECT_FALSE (list.contains ("Item 1.test"));
    EXPECT_TRUE (list.contains ("Item 0.test"));
    EXPECT_TRUE (list.contains ("Item 2.test"));
    EXPECT_EQ (changes, 5);
    EXPECT_EQ (file.loadFileAsString(), juce::String::fromUTF8 ("Item 0.test\nItem 2.test\n\xc3\x9c" "ber.test"));
}

TEST (FavouritesList, ChangesNothingWhenThereIsNothingToChange)
{
    auto file = createTemporaryFolder ("favourites").getChildFile ("Favourites.txt");
    FavouritesList list (file);
    list.setFavourite ("present", true);

    // An old time on the file shows whether it is written again.
    const auto oldTime = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (file.setLastModificationTime (oldTime));

    ChangeCounter counter;
    list.addChangeListener (&counter);
    int changes = 0;
    list.onChanged = [&] { ++changes; };

    list.setFavourite ("present", true);
    list.setFavourite ("absent", false);
    list.setFavourite ({}, true);
    list.setFavourite ({}, false);

    quellmark::testing::runDispatchLoopFor (100);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (file.getLastModificationTime(), oldTime);
    EXPECT_FALSE (list.contains ({}));

    list.removeChangeListener (&counter);
}

TEST (FavouritesList, FollowsChangesMadeByOtherWriters)
{
    auto file = createTemporaryFolder ("favourites").getChildFile ("Favourites.txt");
    FavouritesList first (file);
    first.setFavourite ("Item 1.test", true);

    ChangeCounter counter;
    first.addChangeListener (&counter);

    waitUntilTheClockPasses (file);
    ASSERT_TRUE (file.replaceWithText ("TEST 2\r\nTEST 1\rTEST 3\n", false, false, nullptr));

    FavouritesList second (file);

    for (auto item : { "TEST 1", "TEST 2", "TEST 3" })
        EXPECT_TRUE (second.contains (item)) << item;

    EXPECT_FALSE (second.contains ("Item 1.test"));

    ASSERT_TRUE (runDispatchLoopUntil ([&] { return first.contains ("TEST 2") && counter.count > 0; }));
    EXPECT_FALSE (first.contains ("Item 1.test"));

    // The next save writes the items sorted, and the first list follows again.
    waitUntilTheClockPasses (file);
    second.setFavourite ("TEST 4", true);
    EXPECT_EQ (file.loadFileAsString(), juce::String ("TEST 1\nTEST 2\nTEST 3\nTEST 4"));
    EXPECT_TRUE (runDispatchLoopUntil ([&] { return first.contains ("TEST 4"); }));

    first.removeChangeListener (&counter);
}
