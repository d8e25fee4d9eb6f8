#include <gtest/gtest.h>
#include "utilities/VersionNumber.h"

using quellmark_utilities::getVersionAsInt;

namespace
{
    struct EqualVersions
    {
        int numParts;
        std::vector<const char*> versions;
    };
}

TEST (VersionNumber, VersionsEqualOnTheirSignificantParts)
{
    const EqualVersions cases[] =
    {
        { 4, { "1.2.3", "1.2.3.0" } },
        { 3, { "1.2.3", "1.2.3.0", "1.2.3.1" } },
        { 2, { "1.3", "1.3.0" } },
        { 1, { "2", "2.1" } },
        { 1, { "2.2", "2.1.0", "2.1.3" } },
        { 2, { "1.2.4", "1.2.3", "1.2.3.0" } },
        { 2, { "1.1.0", "1.1.0.0" } },
        { 2, { "2.1.0", "2.1.0.0", "2.1.1", "2.1.1.0", "2.1.2.0", "2.1.2.3" } },
        { 3, { "1.2.3", " 1 , 2 ,3", "1..2.3", "1.2.3.foo" } },
    };

    for (auto& c : cases)
        for (auto* v : c.versions)
            EXPECT_EQ (getVersionAsInt (v, c.numParts), getVersionAsInt (c.versions.front(), c.numParts))
                << v << " with " << c.numParts << " parts";
}

TEST (VersionNumber, LaterVersionsPackToLargerValues)
{
    EXPECT_GT (getVersionAsInt ("1.2.5", 3), getVersionAsInt ("1.2.3.0", 3));
    EXPECT_GT (getVersionAsInt ("1.3.3", 2), getVersionAsInt ("1.2.3.0", 2));

    for (auto* lower : { "1.1.0.0", "1.1.0" })
        for (auto* higher : { "1.2.0.0", "1.2.0", "2.1.0.0", "2.1.0" })
            EXPECT_LT (getVersionAsInt (lower, 2), getVersionAsInt (higher, 2)) << lower << " < " << higher;
}

TEST (VersionNumber, PacksOneBytePerPartAndTreatsJunkAsZero)
{
    EXPECT_EQ (getVersionAsInt ("1.2.3.4", 4), 0x01020304);
    EXPECT_EQ (getVersionAsInt ("1.2", 4), 0x01020000);
    EXPECT_EQ (getVersionAsInt ("x.7", 2), 7);
    EXPECT_EQ (getVersionAsInt ("3beta.1", 2), 0x0301);

    for (int parts = 0; parts <= 4; ++parts)
        EXPECT_EQ (getVersionAsInt ({}, parts), 0);
}
