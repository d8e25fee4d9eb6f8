#include "engine/model/edit/EditFileLoading.h"

#include "engine/model/edit/Edit.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/EditIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"
#include "engine/utilities/PropertyStorage.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quellmark::engine;

namespace
{
    struct EditFileLoadingTest  : public ::testing::Test,
                                  public quellmark::testing::TestEngine
    {
        EditFileLoadingTest() : TestEngine ("edit-loading") {}

        const ProjectItemID id { 0x12, 0x345 };

        static juce::ValueTree makeEditTree()
        {
            juce::ValueTree edit (IDs::EDIT);
            edit.setProperty (IDs::projectID, "5/6", nullptr);
            juce::ValueTree track (IDs::TRACK);
            track.setProperty (IDs::name, "Drums", nullptr);
            track.setProperty (IDs::id, 1002, nullptr);
            edit.addChild (track, -1, nullptr);
            return edit;
        }

        juce::File writeXml (const juce::String& name, const juce::ValueTree& tree)
        {
            auto file = folder.getChildFile (name);
            EXPECT_TRUE (file.replaceWithText (tree.toXmlString()));
            return file;
        }

        juce::File writeBinary (const juce::String& name, const juce::ValueTree& tree)
        {
            auto file = folder.getChildFile (name);
            juce::MemoryOutputStream out;
            tree.writeToStream (out);
            EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
            return file;
        }

        juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& data)
        {
            auto file = folder.getChildFile (name);
            EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
            return file;
        }
    };

    bool isNewEditTree (const juce::ValueTree& tree, Engine& engine)
    {
        return tree.hasType (IDs::EDIT) && tree.getNumChildren() == 0
                && tree[IDs::appVersion].toString() == engine.getPropertyStorage().getApplicationVersion();
    }
}

TEST_F (EditFileLoadingTest, NothingToReadGivesANewEdit)
{
    folder.getChildFile ("empty.quellmarkedit").create();

    const juce::File sources[] = { {}, folder.getChildFile ("missing.quellmarkedit"),
                                   folder.getChildFile ("empty.quellmarkedit"), folder };

    for (auto& file : sources)
    {
        auto tree = loadEditFromFile (engine, file, id);
        EXPECT_TRUE (isNewEditTree (tree, engine)) << file.getFullPathName();
        EXPECT_EQ (tree[IDs::projectID].toString(), "12/345");
    }

    auto state = createEmptyEditState (engine);
    EXPECT_TRUE (isNewEditTree (state, engine));

    const auto newID = ProjectItemID::fromString (state[IDs::projectID].toString());
    EXPECT_EQ (newID.getProjectID(), 0);
    EXPECT_TRUE (juce::isPositiveAndBelow (newID.getItemID(), 0x3ffffff));
}

TEST_F (EditFileLoadingTest, XmlAndBinaryFormsLoadToTheSameTree)
{
    const auto original = makeEditTree();
    const auto fromXml = loadEditFromFile (engine, writeXml ("a.quellmarkedit", original), id);
    const auto fromBinary = loadEditFromFile (engine, writeBinary ("b.quellmarkedit", original), id);

    ASSERT_TRUE (fromXml.hasType (IDs::EDIT));
    EXPECT_EQ (fromXml.getChild (0)[IDs::name].toString(), "Drums");
    EXPECT_EQ (fromXml[IDs::projectID].toString(), "12/345");
    EXPECT_FALSE (fromXml.hasProperty (IDs::appVersion));
    EXPECT_TRUE (fromXml.isEquivalentTo (fromBinary));

    // Two ids give trees that differ only in "projectID".
    auto other = loadEditFromFile (engine, folder.getChildFile ("a.quellmarkedit"), {});
    EXPECT_EQ (other[IDs::projectID].toString(), "0/0");
    other.setProperty (IDs::projectID, "12/345", nullptr);
    EXPECT_TRUE (other.isEquivalentTo (fromXml));

    // An XML root of another type is handed back as it is.
    EXPECT_TRUE (loadEditFromFile (engine, writeXml ("track.xml", juce::ValueTree (IDs::TRACK)), id).hasType (IDs::TRACK));
}

TEST_F (EditFileLoadingTest, UnreadableFilesGiveAnInvalidTreeAndStayUntouched)
{
    juce::MemoryOutputStream binary;
    makeEditTree().writeToStream (binary);
    const auto fullBinary = binary.getMemoryBlock();

    const auto xmlText = makeEditTree().toXmlString();

    juce::MemoryOutputStream trackBinary;
    juce::ValueTree (IDs::TRACK).writeToStream (trackBinary);

    juce::MemoryBlock random (4096);
    juce::Random rng (42);

    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = (char) rng.nextInt (256);

    const std::pair<const char*, juce::MemoryBlock> cases[] =
    {
        { "one byte",          juce::MemoryBlock ("x", 1) },
        { "plain text",        juce::MemoryBlock ("hello, this is not an edit", 26) },
        { "truncated XML",     juce::MemoryBlock (xmlText.toRawUTF8(), (size_t) xmlText.getNumBytesAsUTF8() / 2) },
        { "truncated binary",  juce::MemoryBlock (fullBinary.getData(), fullBinary.getSize() - 3) },
        { "header only",       juce::MemoryBlock ("EDIT", 5) },
        { "binary TRACK",      trackBinary.getMemoryBlock() },
        { "random bytes",      random },
    };

    for (auto& [name, data] : cases)
    {
        auto file = writeBytes ("bad.quellmarkedit", data);
        EXPECT_FALSE (loadEditFromFile (engine, file, id).isValid()) << name;

        EXPECT_EQ (loadEditFromFileForRole (engine, file, Edit::roleInteractive), nullptr) << name;
        ASSERT_EQ (ui.alerts.size(), 1) << name;
        EXPECT_TRUE (ui.alerts[0].contains (file.getFullPathName())) << ui.alerts[0];
        ui.alerts.clear();

        juce::MemoryBlock after;
        file.loadFileAsData (after);
        EXPECT_EQ (after, data) << name;
    }
}

TEST_F (EditFileLoadingTest, DamagedFilesAreRefusedWithTheReason)
{
    // A run of 0xFF bytes inside a tag once made the XML parser read past its buffer.
    juce::MemoryOutputStream badText;
    badText << "<EDIT><TRACK name=\"Drums\" ";
    for (int i = 0; i < 64; ++i)
        badText.writeByte ((char) 0xff);
    badText << "/></EDIT>";

    // A 6 KB binary edit whose child count asks for 2^31 children (14 GB of pointers).
    juce::MemoryOutputStream hugeCount;
    hugeCount.writeString ("EDIT");
    hugeCount.writeCompressedInt (1);
    hugeCount.writeString ("name");
    juce::var (juce::String::repeatedString ("x", 6000)).writeToStream (hugeCount);
    hugeCount.writeCompressedInt (std::numeric_limits<int>::max());

    // A binary value claiming 2 GB of data that the file doesn't hold.
    juce::MemoryOutputStream hugeValue;
    hugeValue.writeString ("EDIT");
    hugeValue.writeCompressedInt (1);
    hugeValue.writeString ("data");
    hugeValue.writeCompressedInt (std::numeric_limits<int>::max());
    hugeValue.writeByte (8);
    hugeValue.writeRepeatedByte (0, 100);

    const struct { const char* name; juce::MemoryBlock data; const char* reason; } cases[] =
    {
        { "0xFF inside a tag",     badText.getMemoryBlock(),   "UTF-8" },
        { "child count of 2^31",   hugeCount.getMemoryBlock(), "count" },
        { "value of 2 GB",         hugeValue.getMemoryBlock(), "ends in the middle" },
    };

    for (auto& c : cases)
    {
        auto file = writeBytes ("damaged.quellmarkedit", c.data);
        juce::String error;
        EXPECT_FALSE (loadEditFromFile (engine, file, id, &error).isValid()) << c.name;
        EXPECT_TRUE (error.contains (c.reason)) << c.name << ": " << error;

        EXPECT_EQ (loadEditFromFileForRole (engine, file, Edit::roleInteractive), nullptr) << c.name;
        ASSERT_EQ (ui.alerts.size(), 1) << c.name;
        EXPECT_TRUE (ui.alerts[0].contains (c.reason)) << ui.alerts[0];
        ui.alerts.clear();
    }
}

TEST_F (EditFileLoadingTest, ANumberThatIsNotANumberInABinaryEditIsLeftOut)
{
    // Turning the binary form into XML would convert NaN to an integer.
    auto original = makeEditTree();
    auto track = original.getChild (0);
    track.setProperty (IDs::volume, std::numeric_limits<double>::quiet_NaN(), nullptr);
    track.setProperty (IDs::pan, 0.25, nullptr);

    const auto tree = loadEditFromFile (engine, writeBinary ("nan.quellmarkedit", original), id);

    ASSERT_TRUE (tree.hasType (IDs::EDIT));
    EXPECT_FALSE (tree.getChild (0).hasProperty (IDs::volume));
    EXPECT_EQ ((double) tree.getChild (0)[IDs::pan], 0.25);
    EXPECT_EQ (tree.getChild (0)[IDs::name].toString(), "Drums");
}

TEST_F (EditFileLoadingTest, EditsAreBuiltForFilesAndForNothing)
{
    auto file = writeXml ("song.quellmarkedit", makeEditTree());
    auto edit = loadEditFromFileForRole (engine, file, Edit::roleRendering);

    ASSERT_NE (edit, nullptr);
    EXPECT_TRUE (ui.alerts.isEmpty());
    EXPECT_EQ (edit->getRole(), Edit::roleRendering);
    EXPECT_EQ (edit->getEditFile(), file);
    EXPECT_EQ (edit->getProjectItemID().getProjectID(), 0);
    EXPECT_TRUE (edit->getProjectItemID().isValid());
    EXPECT_FALSE (edit->isStillLoading());
    EXPECT_EQ (edit->state.getChildWithName (IDs::TRACK)[IDs::name].toString(), "Drums");
    edit.reset();

    const auto newFile = folder.getChildFile ("new.quellmarkedit");
    auto empty = createEmptyEdit (engine, newFile);
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getRole(), Edit::roleInteractive);
    EXPECT_EQ (empty->getEditFile(), newFile);
    EXPECT_FALSE (newFile.exists());
    EXPECT_EQ (empty->getProjectItemID().getProjectID(), 0);
    EXPECT_EQ (empty->state[IDs::appVersion].toString(), engine.getPropertyStorage().getApplicationVersion());

    // Opening nothing at all gives a new edit with no file.
    auto unnamed = loadEditFromFileForRole (engine, {}, Edit::roleInteractive);
    ASSERT_NE (unnamed, nullptr);
    EXPECT_EQ (unnamed->getEditFile(), juce::File());
}
