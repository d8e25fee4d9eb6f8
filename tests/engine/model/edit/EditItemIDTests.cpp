#include "engine/model/edit/EditItemID.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;

namespace
{
    juce::String idsAsText (const juce::Array<EditItemID>& ids)
    {
        juce::StringArray texts;

        for (auto& id : ids)
            texts.add (id.toString());

        return texts.joinIntoString (" ");
    }
}

TEST (EditItemIDTests, ListsAreWrittenWithCommasAndReadWithCommasOrBars)
{
    const auto three = EditItemID::fromRawID (3), four = EditItemID::fromRawID (4);
    EXPECT_EQ (EditItemID::listToString ({ three, four }), "3,4");
    EXPECT_EQ (EditItemID::listToString ({ three }), "3");
    EXPECT_EQ (EditItemID::listToString ({}), "");

    struct Case { const char* text; const char* ids; };

    for (auto c : { Case { "3|4", "3 4" },
                    Case { "5,6|7", "5 6 7" },
                    Case { "5,,6", "5 0 6" },
                    Case { "3,", "3 0" },
                    Case { "", "" } })
        EXPECT_EQ (idsAsText (EditItemID::parseList (c.text)), c.ids) << c.text;
}

TEST (EditItemIDTests, TreesHoldIdsAsDecimalNumbers)
{
    juce::ValueTree v ("CLIP");
    EXPECT_TRUE (EditItemID::fromID (v).isInvalid());

    const auto big = EditItemID::fromRawID (0x7fffffff12345678ull);
    big.writeID (v, nullptr);
    EXPECT_TRUE (v[IDs::id].isInt64());
    EXPECT_EQ (EditItemID::fromID (v), big);

    auto xml = v.createXml();
    EXPECT_EQ (xml->getStringAttribute ("id"), "9223372032865228408");
    EXPECT_EQ (EditItemID::fromXML (*xml, "id"), big);
    EXPECT_EQ (EditItemID::fromID (juce::ValueTree::fromXml (*xml)), big);
    EXPECT_TRUE (EditItemID::fromXML (*xml, "missing").isInvalid());
}
