#include <gtest/gtest.h>
#include "utilities/StringArrayProperty.h"

using namespace quellmark_utilities;

namespace
{
    const juce::Identifier listID ("list");

    struct CountingListener  : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override   { ++numChanges; }
        int numChanges = 0;
    };
}

TEST (StringArrayProperty, PlainListRoundTripsInOneProperty)
{
    juce::ValueTree tree ("TEST");
    CountingListener listener;
    tree.addListener (&listener);

    juce::StringArray params { "Param 1", "Param 2", "Param 3" };
    setStringArrayProperty (tree, params, listID, "|");
    setStringArrayProperty (tree, params, listID, "|");

    EXPECT_EQ (tree.getNumProperties(), 1);
    EXPECT_EQ (tree[listID].toString(), "Param 1|Param 2|Param 3");
    EXPECT_EQ (listener.numChanges, 1);
    EXPECT_EQ (getStringArrayProperty (tree, listID, "|", "\""), params);
}

TEST (StringArrayProperty, QuotesProtectSeparatorsInElements)
{
    juce::ValueTree tree ("TEST");
    juce::StringArray params { "Param | 1", "Param | 2", "Param | 3" };

    juce::StringArray quotedByCaller;
    for (auto& p : params)
        quotedByCaller.add (p.quoted());

    setStringArrayProperty (tree, quotedByCaller, listID, "|");
    EXPECT_EQ (getStringArrayProperty (tree, listID, "|", "\""), quotedByCaller);
    EXPECT_EQ (getQuotedStringArrayProperty (tree, listID, "|"), params);

    params.add ("Param \"named\" 4");
    setQuotedStringArrayProperty (tree, params, listID, "|");
    EXPECT_EQ (getQuotedStringArrayProperty (tree, listID, "|"), params);
}

TEST (StringArrayProperty, QuotingReaderAcceptsPlainListsAndQuotingWriterMarksEachElement)
{
    juce::ValueTree tree ("TEST");
    juce::StringArray params { "Param 1", "Param 2", "Param 3" };

    setStringArrayProperty (tree, params, listID, "|");
    EXPECT_EQ (getQuotedStringArrayProperty (tree, listID, "|"), params);

    params.add ("Param | 4");
    setQuotedStringArrayProperty (tree, params, listID, "|");
    auto read = getQuotedStringArrayProperty (tree, listID, "|");
    EXPECT_EQ (read.size(), 4);
    EXPECT_EQ (read[3], "Param | 4");

    setQuotedStringArrayProperty (tree, { "\"already\"", "", "x" }, listID, ",");
    EXPECT_EQ (tree[listID].toString(), "\"already\",\"\",\"x\"");
    EXPECT_EQ (getQuotedStringArrayProperty (tree, listID, ","), juce::StringArray ({ "already", "", "x" }));
}

TEST (StringArrayProperty, EmptyListsMissingPropertiesAndInvalidTrees)
{
    juce::ValueTree tree ("TEST");
    setStringArrayProperty (tree, juce::StringArray (""), listID, "|");
    EXPECT_TRUE (tree.hasProperty (listID));
    EXPECT_EQ (tree[listID].toString(), "");
    EXPECT_TRUE (getStringArrayProperty (tree, listID, "|", "\"").isEmpty());

    EXPECT_TRUE (getQuotedStringArrayProperty (tree, juce::Identifier ("missing"), "|").isEmpty());

    juce::ValueTree invalid;
    setStringArrayProperty (invalid, { "a" }, listID, "|");
    setQuotedStringArrayProperty (invalid, { "a" }, listID, "|");
    EXPECT_FALSE (invalid.isValid());
    EXPECT_TRUE (getStringArrayProperty (invalid, listID, "|", "\"").isEmpty());
}

TEST (StringArrayProperty, NeighbouringSeparatorsGiveEmptyElements)
{
    juce::ValueTree tree ("TEST");
    tree.setProperty (listID, "a||b|", nullptr);
    EXPECT_EQ (getStringArrayProperty (tree, listID, "|", "\""), juce::StringArray ({ "a", "", "b", "" }));
}
