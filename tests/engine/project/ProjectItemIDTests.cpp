#include "engine/project/ProjectItemID.h"

#include <gtest/gtest.h>

using quellmark::engine::ProjectItemID;

TEST (ProjectItemID, ParsesBothTextFormsAndRejectsEverythingElse)
{
    struct Case { const char* text; int projectID; int itemID; };

    const Case cases[] = {
        { "",            0, 0 },
        { "/",           0, 0 },
        { "_",           0, 0 },
        { "0/0",         0, 0 },
        { "1A2B/3C",     0x1a2b, 0x3c },
        { "1a2b/3c",     0x1a2b, 0x3c },
        { "1a2b_3c",     0x1a2b, 0x3c },
        { "1a2b",        0x1a2b, 0 },
        { "/3c",         0, 0x3c },
        { "1/2/3",       0, 0 },
        { "1/2_3",       0, 0 },
        { " 1/2",        0, 0 },
        { "1/2 ",        0, 0 },
        { "-1/2",        0, 0 },
        { "0x1/2",       0, 0 },
        { "1g/2",        0, 0 },
        { "123456789/1", 0x23456789, 1 },
        { "ffffffff/ffffffff", -1, -1 },
    };

    for (auto& c : cases)
    {
        auto id = ProjectItemID::fromString (juce::String::fromUTF8 (c.text));
        EXPECT_EQ (id.getProjectID(), c.projectID) << c.text;
        EXPECT_EQ (id.getItemID(), c.itemID) << c.text;
    }

    EXPECT_TRUE (ProjectItemID::fromString (juce::CharPointer_UTF8 ("1\xc3\xa9/2")).isInvalid());
}

TEST (ProjectItemID, PrintsLowerCaseHexWithoutLeadingZerosAndRoundTrips)
{
    ProjectItemID id (0x1a2b, 0x3c);
    EXPECT_EQ (id.toString(), "1a2b/3c");
    EXPECT_EQ (id.toStringSuitableForFilename(), "1a2b_3c");
    EXPECT_EQ (ProjectItemID().toString(), "0/0");
    EXPECT_EQ (ProjectItemID (-1, 5).toString(), "ffffffff/5");

    EXPECT_TRUE (ProjectItemID (0x1a2b, 0).isValid());
    EXPECT_TRUE (ProjectItemID().isInvalid());

    for (auto [project, item] : { std::pair { 0, 1 }, { 9999998, 67108862 }, { 12345, 0 }, { 7, 99 } })
    {
        ProjectItemID original (project, item);
        EXPECT_EQ (ProjectItemID::fromString (original.toString()), original);
        EXPECT_EQ (ProjectItemID::fromString (original.toStringSuitableForFilename()), original);
    }
}
