#include "engine/model/edit/EditItemIDRemapping.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "tests/common/TestEngine.h"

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
    quellmark::testing::TestEngine testEngine;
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

namespace
{
    juce::uint64 rawID (const juce::ValueTree& tree, const juce::Identifier& property = IDs::id)
    {
        return EditItemID::fromProperty (tree, property).getRawID();
    }
}

TEST (EditItemIDRemapping, PastedTreeGetsNewIDsAndItsReferencesFollow)
{
    // Items inside the tree: 10 (track), 11 (plugin), 12 (clip), 13 (comp section); 99 is outside.
    auto tree = makeTree ("<TRACK id=\"10\" ghostTracks=\"10|99,10\" hiddenClips=\"99\">"
                          "<PLUGIN id=\"11\" source=\"12\" sourceTrack=\"10\" targetTrack=\"99\"/>"
                          "<AUDIOCLIP id=\"12\" groupID=\"12\" source=\"12\" currentAutoParamPluginID=\"11\"/>"
                          "<COMPSECTION id=\"13\" track=\"10\"/><COMPSECTION id=\"\" track=\"99\"/>"
                          "<CONNECTION src=\"11\" dst=\"0\" track=\"10\"/>"
                          "</TRACK>");

    juce::uint64 counter = 500;
    std::map<EditItemID, EditItemID> remapped;
    EditItemID::remapIDs (tree, &remapped, CountingIDGenerator (counter));

    auto plugin = tree.getChild (0), clip = tree.getChild (1), comp = tree.getChild (2),
         emptyComp = tree.getChild (3), connection = tree.getChild (4);

    // New ids in document order, one per distinct old id.
    EXPECT_EQ (rawID (tree), 500u);
    EXPECT_EQ (rawID (plugin), 501u);
    EXPECT_EQ (rawID (clip), 502u);
    EXPECT_EQ (rawID (comp), 503u);
    EXPECT_EQ (counter, 504u);
    EXPECT_EQ (emptyComp[IDs::id].toString(), "");

    // References inside the tree follow their item.
    EXPECT_EQ (rawID (clip, IDs::groupID), 502u);
    EXPECT_EQ (rawID (clip, IDs::currentAutoParamPluginID), 501u);
    EXPECT_EQ (rawID (plugin, IDs::source), 502u);          // a plugin's source is an item
    EXPECT_EQ (clip[IDs::source].toString(), "12");         // a clip's source names media
    EXPECT_EQ (rawID (plugin, IDs::sourceTrack), 500u);
    EXPECT_EQ (rawID (comp, IDs::track), 500u);             // track is an id only on comp sections
    EXPECT_EQ (connection[IDs::track].toString(), "10");
    EXPECT_EQ (rawID (connection, IDs::src), 501u);
    EXPECT_TRUE (tree[IDs::id].isInt64());

    // Outside the tree: a single reference stays, a list entry is dropped.
    EXPECT_EQ (rawID (plugin, IDs::targetTrack), 99u);
    EXPECT_EQ (rawID (emptyComp, IDs::track), 99u);
    EXPECT_EQ (connection[IDs::dst].toString(), "0");
    EXPECT_EQ (tree[IDs::ghostTracks].toString(), "500,500");
    EXPECT_EQ (tree[IDs::hiddenClips].toString(), "");

    const std::map<EditItemID, EditItemID> expected { { EditItemID::fromRawID (10), EditItemID::fromRawID (500) },
                                                      { EditItemID::fromRawID (11), EditItemID::fromRawID (501) },
                                                      { EditItemID::fromRawID (12), EditItemID::fromRawID (502) },
                                                      { EditItemID::fromRawID (13), EditItemID::fromRawID (503) } };
    EXPECT_EQ (remapped, expected);
}

TEST (EditItemIDRemapping, OneMapPerPasteKeepsReferencesBetweenPastedTrees)
{
    quellmark::testing::TestEngine testEngine;
    auto edit = testEngine.createEdit (makeTree ("<EDIT><TRACK id=\"5000\"/></EDIT>"));

    // Two grouped clips and a track that feeds from the first, pasted one after another.
    auto first = makeTree ("<AUDIOCLIP id=\"7\" groupID=\"7\"/>");
    auto second = makeTree ("<AUDIOCLIP id=\"8\" groupID=\"7\" lockedClips=\"7|8\"/>");
    auto track = makeTree ("<TRACK id=\"5000\" sourceTrack=\"7\"/>");

    std::map<EditItemID, EditItemID> remapped;

    for (auto* tree : { &first, &second, &track })
        EditItemID::remapIDs (*tree, &remapped, *edit);

    const auto firstID = rawID (first);
    EXPECT_GT (firstID, 5000u);
    EXPECT_EQ (rawID (second), firstID + 1);
    EXPECT_EQ (rawID (track), firstID + 2);
    EXPECT_EQ (rawID (second, IDs::groupID), firstID);
    EXPECT_EQ (second[IDs::lockedClips].toString(), juce::String (firstID) + "," + juce::String (firstID + 1));
    EXPECT_EQ (rawID (track, IDs::sourceTrack), firstID);
    EXPECT_EQ (remapped.size(), 3u);
    EXPECT_EQ (edit->createNewItemID().getRawID(), firstID + 3);
}

TEST (EditItemIDRemapping, OldEditsAreRenumberedFrom1001UnlessTheyCarryAProjectID)
{
    struct Case { const char* xml; bool renumbered; const char* expected; };

    const Case cases[] =
    {
        { "<EDIT><TRACK id=\"7\"/><TRACK id=\"3\" ghostTracks=\"7|3|4\"/><TRACK id=\"7\"/></EDIT>", true,
          "<EDIT><TRACK id=\"1001\"/><TRACK id=\"1002\" ghostTracks=\"1001,1002\"/><TRACK id=\"1001\"/></EDIT>" },
        { "<EDIT projectID=\"\"><PLUGIN id=\"3\"/><CONNECTION src=\"3\" dst=\"4\"/></EDIT>", true,
          "<EDIT projectID=\"\"><PLUGIN id=\"1001\"/><CONNECTION src=\"1001\" dst=\"4\"/></EDIT>" },
        { "<CLIP id=\"9\" groupID=\"9\"/>", true, "<CLIP id=\"1001\" groupID=\"1001\"/>" },
        { "<EDIT projectID=\"1/2\"><TRACK id=\"7\"/><TRACK id=\"3\"/></EDIT>", false,
          "<EDIT projectID=\"1/2\"><TRACK id=\"7\"/><TRACK id=\"3\"/></EDIT>" },
    };

    for (auto& c : cases)
    {
        auto xml = juce::parseXML (c.xml);
        ASSERT_NE (xml, nullptr);

        EXPECT_EQ (renumberIDsOfOldEdit (*xml), c.renumbered) << c.xml;
        EXPECT_TRUE (xml->isEquivalentTo (juce::parseXML (c.expected).get(), false)) << xml->toString();
    }
}

TEST (EditItemIDRemapping, HooksRemapPropertiesTheEngineDoesNotKnow)
{
    static const juce::Identifier parameterIDs ("parameterIDs");
    int treeCalls = 0;

    EditItemIDRemapHooks::treeHook = [&] (juce::ValueTree& v, const juce::Identifier& property,
                                          const EditItemIDRemapTable& table, juce::UndoManager* um)
    {
        ++treeCalls;
        EXPECT_EQ (um, nullptr);

        if (property == parameterIDs)
            v.setProperty (property, table.remapList (v[property]), um);
    };

    EditItemIDRemapHooks::xmlHook = [&] (juce::XmlElement& e, const juce::Identifier& attribute,
                                         const EditItemIDRemapTable& table)
    {
        if (attribute == parameterIDs)
            e.setAttribute (attribute, table.remapList (e.getStringAttribute (attribute)));
    };

    auto tree = makeTree ("<PLUGIN id=\"4\" parameterIDs=\"4|6\"><PLUGIN id=\"6\"/></PLUGIN>");
    juce::uint64 counter = 20;
    EditItemID::remapIDs (tree, nullptr, CountingIDGenerator (counter));

    auto xml = juce::parseXML ("<PLUGIN id=\"4\" parameterIDs=\"4,6,8\"><PLUGIN id=\"6\"/></PLUGIN>");
    renumberIDsOfOldEdit (*xml);

    EditItemIDRemapHooks::treeHook = nullptr;
    EditItemIDRemapHooks::xmlHook = nullptr;

    EXPECT_EQ (tree[parameterIDs].toString(), "20,21");
    EXPECT_EQ (treeCalls, 3);
    EXPECT_EQ (xml->getStringAttribute (parameterIDs), "1001,1002");
}
