#include "engine/model/edit/EditItemIDRemapping.h"
#include "engine/utilities/Identifiers.h"
#include "tests/engine/model/edit/EditTestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    juce::ValueTree makeTree (const juce::String& xml)
    {
        return juce::ValueTree::fromXml (xml);
    }

    std::vector<juce::uint64> rawIDsOf (const juce::ValueTree& tree)
    {
        std::vector<EditItemID> ids;
        EditItemID::findAllIDs (tree, ids);

        std::vector<juce::uint64> raw;

        for (auto id : ids)
            raw.push_back (id.getRawID());

        return raw;
    }
}

TEST (EditItemIDRemapping, FindAllIDsCollectsNonZeroIDsDepthFirst)
{
    struct Case { const char* xml; std::vector<juce::uint64> expected; };

    const Case cases[] =
    {
        { "<EDIT id=\"0\"/>", {} },
        { "<EDIT/>", {} },
        { "<EDIT id=\"abc\"><TRACK id=\"\"/></EDIT>", {} },
        { "<EDIT id=\"5\"><TRACK id=\"7\"><AUDIOCLIP id=\"9\" groupID=\"7\"/></TRACK><TRACK id=\"3\"/></EDIT>", { 5, 7, 9, 7, 3 } },
        { "<EDIT><TRACK sourceTrack=\"44\" id=\"2\"/></EDIT>", { 2 } },
    };

    for (auto& c : cases)
        EXPECT_EQ (rawIDsOf (makeTree (c.xml)), c.expected) << c.xml;
}

TEST (EditItemIDRemapping, GroupIDsShareTheNewIDOfTheItemTheyName)
{
    auto tree = makeTree ("<TRACK id=\"3\">"
                          "<AUDIOCLIP id=\"12\"/><AUDIOCLIP id=\"20\" groupID=\"12\"/>"
                          "<MIDICLIP id=\"\" groupID=\"12\"/><MIDICLIP id=\"abc\"/>"
                          "</TRACK>");
    const auto before = tree.createCopy();

    juce::uint64 counter = 100;
    EditItemIDRemapTable table;
    EditItemIDRemapContext context { table, CountingIDGenerator (counter) };
    collectIDsToRemap (tree, context);

    ASSERT_EQ (table.newIDs.size(), 4u);  // 3, 12, 20, abc; the empty id gets nothing
    EXPECT_EQ (table.find ("3")->getRawID(), 100u);
    EXPECT_EQ (table.find ("12")->getRawID(), 101u);
    EXPECT_EQ (table.find ("20")->getRawID(), 102u);
    EXPECT_EQ (table.find ("abc")->getRawID(), 103u);
    EXPECT_EQ (table.find (""), nullptr);
    EXPECT_EQ (counter, 104u);
    EXPECT_TRUE (tree.isEquivalentTo (before));
}

TEST (EditItemIDRemapping, XmlWalkNumbersOldEditsInDocumentOrder)
{
    auto xml = juce::parseXML ("<EDIT><TRACK id=\"7\"><AUDIOCLIP id=\"3\" groupID=\"\"/></TRACK><TRACK id=\"7\"/></EDIT>");
    ASSERT_NE (xml, nullptr);

    juce::uint64 counter = 1001;
    EditItemIDRemapTable table;
    EditItemIDRemapContext context { table, CountingIDGenerator (counter) };
    collectIDsToRemap (*xml, context);

    ASSERT_EQ (table.newIDs.size(), 2u);
    EXPECT_EQ (table.find ("7")->getRawID(), 1001u);
    EXPECT_EQ (table.find ("3")->getRawID(), 1002u);
}

TEST (EditItemIDRemapping, GeneratorsHandOutIDsThatNeverRepeatInTheEdit)
{
    quellmark::testing::EditTestEngine testEngine;
    auto edit = testEngine.createEdit (makeTree ("<EDIT><TRACK id=\"5000\"/></EDIT>"));

    MultipleNewIDGenerator generator (*edit);
    const auto first = generator();
    const auto second = generator();

    EXPECT_GT (first.getRawID(), 5000u);
    EXPECT_EQ (second.getRawID(), first.getRawID() + 1);
    EXPECT_EQ (generator.usedIDs, juce::Array<EditItemID> ({ first, second }));

    // Once the edit counts, ids passed in change nothing; all requests share one counter.
    MultipleNewIDGenerator another (*edit);
    another.usedIDs.add (EditItemID::fromRawID (second.getRawID() + 1000));
    EXPECT_EQ (another().getRawID(), second.getRawID() + 1);
    EXPECT_EQ (edit->createNewItemID().getRawID(), second.getRawID() + 2);
}
