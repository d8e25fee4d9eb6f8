#include "utilities/ValueTreeReading.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quellmark_utilities;

namespace
{
    juce::ValueTree makeTreeOfEveryKind()
    {
        juce::ValueTree root ("ROOT");
        root.setProperty ("int", 42, nullptr);
        root.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
        root.setProperty ("double", -2.5, nullptr);
        root.setProperty ("yes", true, nullptr);
        root.setProperty ("no", false, nullptr);
        root.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")), nullptr);
        root.setProperty ("empty", juce::String(), nullptr);
        root.setProperty ("binary", juce::MemoryBlock ("\x00\x01\xff", 3), nullptr);
        root.setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);

        juce::ValueTree child ("CHILD");
        child.setProperty ("name", "first", nullptr);
        child.appendChild (juce::ValueTree ("GRANDCHILD"), nullptr);
        root.appendChild (child, nullptr);
        root.appendChild (juce::ValueTree ("CHILD"), nullptr);
        return root;
    }

    juce::MemoryBlock toBinary (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    juce::ValueTree read (const juce::MemoryBlock& data, juce::String* error = nullptr)
    {
        return readValueTreeFromData (data.getData(), data.getSize(), error);
    }
}

TEST (ValueTreeReading, ReadsWhatJuceWrites)
{
    const auto original = makeTreeOfEveryKind();
    const auto data = toBinary (original);
    const auto tree = read (data);

    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (tree.isEquivalentTo (original));
    EXPECT_TRUE (tree.isEquivalentTo (juce::ValueTree::readFromData (data.getData(), data.getSize())));

    // Bytes after the tree are left alone, as JUCE's reader does.
    auto withTail = data;
    withTail.append ("tail", 4);
    EXPECT_TRUE (read (withTail).isEquivalentTo (original));
}

TEST (ValueTreeReading, DataCutShortAnywhereGivesNoTree)
{
    const auto data = toBinary (makeTreeOfEveryKind());

    for (size_t length = 0; length < data.getSize(); ++length)
    {
        juce::String error;
        EXPECT_FALSE (readValueTreeFromData (data.getData(), length, &error).isValid()) << length;
        EXPECT_TRUE (error.isNotEmpty()) << length;
    }
}

TEST (ValueTreeReading, CountsAndLengthsBeyondTheDataAreRefused)
{
    // Each of these made JUCE's reader reserve gigabytes or loop for billions of steps.
    auto header = [] (juce::MemoryOutputStream& out, int numProperties)
    {
        out.writeString ("ROOT");
        out.writeCompressedInt (numProperties);
    };

    juce::MemoryOutputStream children;
    header (children, 0);
    children.writeCompressedInt (std::numeric_limits<int>::max());
    children.writeRepeatedByte (0, 6000);

    juce::MemoryOutputStream properties;
    header (properties, std::numeric_limits<int>::max());

    juce::MemoryOutputStream binary;
    header (binary, 1);
    binary.writeString ("data");
    binary.writeCompressedInt (std::numeric_limits<int>::max());
    binary.writeByte (8);

    juce::MemoryOutputStream array;
    header (array, 1);
    array.writeString ("list");
    array.writeCompressedInt (6);
    array.writeByte (7);
    array.writeCompressedInt (std::numeric_limits<int>::max());

    juce::MemoryOutputStream negative;
    header (negative, -5);

    juce::MemoryOutputStream lowestInt;
    lowestInt.writeString ("ROOT");
    lowestInt.writeByte ((char) 0x84);
    lowestInt.writeInt (std::numeric_limits<int>::min());

    juce::MemoryOutputStream badText;
    header (badText, 1);
    badText.writeString ("name");
    badText.writeCompressedInt (4);
    badText.writeByte (5);
    badText.write ("\xff\xfe", 3);
    badText.writeCompressedInt (0);

    juce::MemoryOutputStream noName;
    header (noName, 1);
    noName.writeByte (0);
    noName.writeCompressedInt (0);
    noName.writeCompressedInt (0);

    juce::MemoryOutputStream deep;

    for (int i = 0; i <= maxValueTreeDepth; ++i)
    {
        header (deep, 0);
        deep.writeCompressedInt (1);
    }

    header (deep, 0);
    deep.writeCompressedInt (0);

    const std::pair<const char*, juce::MemoryOutputStream*> cases[] =
    {
        { "2^31 children",            &children },
        { "2^31 properties",          &properties },
        { "2 GB of binary",           &binary },
        { "2^31 array items",         &array },
        { "negative count",           &negative },
        { "lowest int as a count",    &lowestInt },
        { "text that is not UTF-8",   &badText },
        { "property without a name",  &noName },
        { "nested too deeply",        &deep },
    };

    for (auto& [name, stream] : cases)
    {
        juce::String error;
        EXPECT_FALSE (readValueTreeFromData (stream->getData(), stream->getDataSize(), &error).isValid()) << name;
        EXPECT_TRUE (error.isNotEmpty()) << name;
    }
}

TEST (ValueTreeReading, NumbersThatAreNotNumbersAreLeftOut)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    juce::ValueTree original ("ROOT");
    original.setProperty ("gain", nan, nullptr);
    original.setProperty ("pan", 0.5, nullptr);
    original.setProperty ("list", juce::Array<juce::var> { 1.0, nan }, nullptr);
    original.setProperty ("far", std::numeric_limits<double>::infinity(), nullptr);

    const auto tree = read (toBinary (original));

    ASSERT_TRUE (tree.isValid());
    EXPECT_FALSE (tree.hasProperty ("gain"));
    EXPECT_EQ ((double) tree["pan"], 0.5);
    EXPECT_EQ ((double) tree["far"], std::numeric_limits<double>::infinity());
    ASSERT_NE (tree["list"].getArray(), nullptr);
    ASSERT_EQ (tree["list"].size(), 2);
    EXPECT_TRUE (tree["list"][1].isVoid());

    // Such a tree turns into XML without ever converting NaN (arrays have no XML form).
    auto withoutArray = tree.createCopy();
    withoutArray.removeProperty ("list", nullptr);
    auto xml = withoutArray.createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("pan"), "0.5");
}
