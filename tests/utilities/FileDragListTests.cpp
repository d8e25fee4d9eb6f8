#include <gtest/gtest.h>

#include "tests/common/TestHelpers.h"
#include "utilities/FileDragList.h"
#include "utilities/NumberedFileName.h"

using namespace quellmark_utilities;

TEST (FileDragList, CarriesACopyOfTheFilesThroughADragDescription)
{
    juce::Array<juce::File> files { juce::File ("/a/one.wav"), juce::File ("/b/two.mid") };
    auto description = FileDragList::create (files, 1);
    files.clear();

    auto list = FileDragList::getFrom (description);
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->kind, 1);
    ASSERT_EQ (list->files.size(), 2);
    EXPECT_EQ (list->files[1], juce::File ("/b/two.mid"));

    EXPECT_EQ (FileDragList::getFrom (juce::var ("some text")), nullptr);
    EXPECT_EQ (FileDragList::getFrom (juce::var (new juce::DynamicObject())), nullptr);
    EXPECT_EQ (FileDragList::getFrom ({}), nullptr);
}

TEST (NumberedFileName, CountsUpTheNumberAtTheEndOfTheName)
{
    auto folder = quellmark::testing::createTemporaryFolder ("numbered");

    struct Case { juce::StringArray existing; juce::String file, expected; };

    const Case cases[] =
    {
        { { "Mix.wav" },                 "Mix.wav",      "Mix 1.wav" },
        { { "Mix.wav", "Mix 1.wav" },    "Mix.wav",      "Mix 2.wav" },
        { { "Mix 7.wav" },               "Mix 7.wav",    "Mix 8.wav" },
        { { "Mix7.wav" },                "Mix7.wav",     "Mix 8.wav" },
        { { "Take #3.wav" },             "Take #3.wav",  "Take 4.wav" },
        { { "Notes" },                   "Notes",        "Notes 1" },
        { { "a.b.wav" },                 "a.b.wav",      "a.b 1.wav" },
        { { ".take" },                   ".take",        ".take 1.take" },
    };

    for (auto& c : cases)
    {
        auto caseFolder = folder.getNonexistentChildFile ("case", {}, false);
        caseFolder.createDirectory();

        for (auto& name : c.existing)
            caseFolder.getChildFile (name).create();

        EXPECT_EQ (getNextNumberedFileName (caseFolder.getChildFile (c.file)),
                   caseFolder.getChildFile (c.expected)) << c.file;
    }
}

TEST (NumberedFileName, MissingFilesAndFoldersComeBackUnchanged)
{
    auto folder = quellmark::testing::createTemporaryFolder ("numbered");
    auto sub = folder.getChildFile ("Sub 2");
    sub.createDirectory();

    // A folder of the would-be name is not overwritten either.
    folder.getChildFile ("Mix.wav").create();
    folder.getChildFile ("Mix 1.wav").createDirectory();

    for (auto& f : { folder.getChildFile ("missing.wav"), sub, juce::File() })
        EXPECT_EQ (getNextNumberedFileName (f), f);

    EXPECT_EQ (getNextNumberedFileName (folder.getChildFile ("Mix.wav")), folder.getChildFile ("Mix 2.wav"));
}
