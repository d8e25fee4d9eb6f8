#include "utilities/XmlParsing.h"

#include <gtest/gtest.h>

using namespace quellmark_utilities;

TEST (XmlParsing, FindsTheFirstByteThatIsNotUTF8)
{
    const struct { const char* name; std::vector<unsigned char> bytes; juce::int64 invalidAt; } cases[] =
    {
        { "empty",                 {},                                  -1 },
        { "ASCII with a zero",     { 'a', 0, 'b' },                     -1 },
        { "two to four bytes",     { 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xf0, 0x9f, 0x8e, 0xb5 }, -1 },
        { "highest code point",    { 0xf4, 0x8f, 0xbf, 0xbf },          -1 },
        { "0xFF",                  { 'a', 0xff, 'b' },                  1 },
        { "lone continuation",     { 0x80 },                            0 },
        { "cut short by the end",  { 'a', 'b', 0xe2, 0x82 },            2 },
        { "cut short by ASCII",    { 0xe2, 'a', 'b' },                  0 },
        { "overlong slash",        { 0xc0, 0xaf },                      0 },
        { "overlong three bytes",  { 0xe0, 0x80, 0xaf },                0 },
        { "surrogate",             { 'x', 0xed, 0xa0, 0x80 },           1 },
        { "above U+10FFFF",        { 0xf4, 0x90, 0x80, 0x80 },          0 },
        { "five-byte lead",        { 0xf8, 0x88, 0x80, 0x80, 0x80 },    0 },
    };

    for (auto& c : cases)
        EXPECT_EQ (findInvalidUTF8 (c.bytes.data(), c.bytes.size()), c.invalidAt) << c.name;
}

TEST (XmlParsing, RefusesTextThatIsNotUTF8BeforeParsing)
{
    // A run of 0xFF inside a tag made JUCE's parser read past the end of its buffer.
    juce::MemoryOutputStream text;
    text << "<EDIT><TRACK name=\"a\" ";
    text.writeRepeatedByte ((juce::uint8) 0xff, 200);
    text << "/></EDIT>";

    juce::String error;
    EXPECT_EQ (parseXmlData (text.getData(), text.getDataSize(), &error), nullptr);
    EXPECT_TRUE (error.contains ("not valid UTF-8")) << error;
    EXPECT_TRUE (error.contains ("offset 22")) << error;

    // The same bytes inside a string made from them are refused too.
    const auto rawString = juce::String::fromUTF8 (static_cast<const char*> (text.getData()), (int) text.getDataSize());
    EXPECT_EQ (parseXmlText (rawString, &error), nullptr);
    EXPECT_TRUE (error.contains ("not valid UTF-8")) << error;
}

TEST (XmlParsing, ReadsUTF8WithOrWithoutAMarkAndUTF16WithAMark)
{
    const juce::String xml = juce::CharPointer_UTF8 ("<CLIP name=\"Caf\xc3\xa9 \xe2\x82\xac\"/>");

    juce::MemoryOutputStream utf8WithMark;
    utf8WithMark.write ("\xef\xbb\xbf", 3);
    utf8WithMark << xml;

    juce::MemoryOutputStream utf16;
    utf16.writeText (xml, true, true, nullptr);

    const juce::MemoryBlock inputs[] = { juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8()),
                                         utf8WithMark.getMemoryBlock(), utf16.getMemoryBlock() };

    for (auto& data : inputs)
    {
        juce::String error;
        auto parsed = parseXmlData (data.getData(), data.getSize(), &error);
        ASSERT_NE (parsed, nullptr) << error;
        EXPECT_EQ (parsed->getStringAttribute ("name"), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac")));
    }

    juce::String error;
    EXPECT_EQ (parseXmlData ("<A>", 3, &error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());

    auto file = juce::File::createTempFile ("xml");
    ASSERT_TRUE (file.replaceWithText (xml));
    EXPECT_NE (parseXmlFile (file), nullptr);
    file.deleteFile();
    EXPECT_EQ (parseXmlFile (file, &error), nullptr);
    EXPECT_EQ (error, "The file could not be read");
}

TEST (XmlParsing, RefusesProcessingInstructionsInsideElements)
{
    // JUCE's parser looped for ever on the first of these (found by fuzzing).
    juce::String error;
    EXPECT_EQ (parseXmlText ("<EDIT>x<?xml?>y><TRACK/></EDIT>", &error), nullptr);
    EXPECT_TRUE (error.contains ("processing instruction")) << error;
    EXPECT_EQ (parseXmlText ("<EDIT><?pi?><TRACK/></EDIT>"), nullptr);

    // Before the first element they are what a header looks like.
    EXPECT_NE (parseXmlText ("<?xml version=\"1.0\"?>\n<?other?>\n<!-- c --><EDIT a=\"1\"/>"), nullptr);
}
