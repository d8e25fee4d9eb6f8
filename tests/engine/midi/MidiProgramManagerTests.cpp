#include "engine/midi/MidiProgramManager.h"
#include "engine/midi/PatchNameResources.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "tests/common/TestHelpers.h"
#include "tests/common/TestEngine.h"

#include <gtest/gtest.h>

using namespace quellmark::engine;
using ProgramSet = MidiProgramManager::ProgramSet;

namespace
{
    struct MidiProgramManagerTests  : public ::testing::Test
    {
        MidiProgramManager& manager()   { return engine->getMidiProgramManager(); }

        std::unique_ptr<juce::XmlElement> storedXml()   { return values.getXmlValue ("MidiProgramManager"); }

        juce::File writeFile (const juce::String& name, const juce::MemoryBlock& content)
        {
            auto file = folder.getChildFile (name);
            file.replaceWithData (content.getData(), content.getSize());
            return file;
        }

        juce::File writeFile (const juce::String& name, const juce::String& text)
        {
            return writeFile (name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }

        juce::File archiveFile()   { return engine->getTemporaryFileManager().getTempDirectory().getChildFile ("patchnames.zip"); }

        quellmark::testing::TestEngine testEngine { "programs" };
        Engine* engine = &testEngine.engine;
        juce::PropertySet& values = testEngine.settings;
        juce::File folder = testEngine.folder;
        juce::StringArray& warnings = testEngine.ui.warningMessages;
    };

    std::unique_ptr<juce::XmlElement> xml (const juce::String& text)
    {
        auto e = juce::parseXML (text);
        jassert (e != nullptr);
        return e;
    }

    // A MIDNAM document with the given elements inside MasterDeviceNames.
    juce::String midnam (const juce::String& deviceNamesContent)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MIDINameDocument><MasterDeviceNames>"
                 + deviceNamesContent + "</MasterDeviceNames></MIDINameDocument>\n";
    }
}

TEST_F (MidiProgramManagerTests, AFirstStartMakesTheCustomSetOnlyOnce)
{
    ASSERT_EQ (manager().getNumProgramSets(), 1);
    auto& custom = *manager().getProgramSets()[0];

    EXPECT_EQ (custom.name, "Custom");
    EXPECT_TRUE (custom.zeroBased);

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (custom.banks[(size_t) i].name, "Bank " + juce::String (i + 1));
        EXPECT_EQ (custom.banks[(size_t) i].number, i * 256);
        EXPECT_TRUE (custom.banks[(size_t) i].programs.empty());
    }

    auto stored = storedXml();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getTagName(), "MidiProgramManager");
    EXPECT_EQ (stored->getStringAttribute ("createdRootGroup"), "1");
    EXPECT_EQ (stored->getNumChildElements(), 1);
    EXPECT_EQ (manager().getDefaultCustomName(), "Custom");

    manager().getProgramSets().clear();
    manager().saveAll();

    MidiProgramManager restarted (*engine);
    EXPECT_EQ (restarted.getNumProgramSets(), 0);
    EXPECT_EQ (restarted.getDefaultCustomName(), "General MIDI");
}

TEST_F (MidiProgramManagerTests, UserNamesAreStoredInTheSetting)
{
    auto set = std::make_unique<ProgramSet>();
    set->name = "Synth";
    set->zeroBased = false;
    set->banks[2].name = "Leads";
    set->banks[2].number = 261;
    set->banks[2].programs = { { 0, "Saw" }, { 5, "" } };
    manager().getProgramSets().add (std::move (set));
    manager().saveAll();

    MidiProgramManager restarted (*engine);
    ASSERT_EQ (restarted.getNumProgramSets(), 2);
    auto& synth = *restarted.getProgramSets()[1];

    EXPECT_EQ (synth.name, "Synth");
    EXPECT_FALSE (synth.zeroBased);
    EXPECT_EQ (synth.banks[2].name, "Leads");
    EXPECT_EQ (synth.banks[2].number, 261);
    EXPECT_EQ (synth.banks[2].programs, (std::map<int, juce::String> { { 0, "Saw" }, { 5, "" } }));
    EXPECT_EQ (synth.banks[3].name, "Bank 4");
}

TEST_F (MidiProgramManagerTests, GivesProgramAndBankNamesWithTheirDefaults)
{
    auto& sets = manager().getProgramSets();
    sets[0]->banks[0].programs = { { 7, "Stored" }, { 8, "" } };
    sets[0]->banks[3].name = {};

    auto plain = std::make_unique<ProgramSet>();
    plain->zeroBased = false;
    sets.add (std::move (plain));

    struct Case { int set, bank, program; const char* expected; };

    const Case programs[] = {
        { 0, 5, 0, "Acoustic Grand Piano" },
        { 0, 0, 127, "Gunshot" },
        { 0, 0, 128, "" },
        { 1, 0, 0, "Patch 0" },         // zero-based
        { 2, 0, 0, "Patch 1" },
        { 2, 0, 130, "Patch 3" },
        { 1, 0, 7, "Stored" },
        { 1, 0, 8, "" },                // an empty stored name is still the name
        { 1, 1, 7, "Patch 7" },
        { 1, 16, 7, "Patch 7" },
    };

    for (auto& c : programs)
        EXPECT_EQ (manager().getProgramName (c.set, c.bank, c.program), c.expected) << c.set << " " << c.bank << " " << c.program;

    const Case banks[] = {
        { 0, 3, 0, "Bank 4" },
        { 1, 3, 0, "Bank 4" },          // an empty bank name falls back
        { 1, 16, 0, "Bank 17" },
        { 1, 2, 0, "Bank 3" },
    };

    for (auto& c : banks)
        EXPECT_EQ (manager().getBankName (c.set, c.bank), c.expected) << c.set << " " << c.bank;

    sets[1]->banks[2].name = "Strings";
    EXPECT_EQ (manager().getBankName (2, 2), "Strings");
}

TEST_F (MidiProgramManagerTests, ReadsAndWritesProgramSetElements)
{
    ProgramSet::Bank bank;
    bank.restoreFromXml (*xml (R"(<BANK name="B" high="1" low="5"><Program number="3" name="x"/><program number="3" name="y"/><program name="none"/></BANK>)"));

    EXPECT_EQ (bank.number, 261);
    EXPECT_EQ (bank.programs, (std::map<int, juce::String> { { 0, "none" }, { 3, "y" } }));

    auto written = bank.createXml();
    EXPECT_EQ (written->getAttributeName (1), "low");
    EXPECT_EQ (written->getStringAttribute ("low"), "5");
    EXPECT_EQ (written->getAttributeName (2), "high");
    EXPECT_EQ (written->getStringAttribute ("high"), "1");

    juce::String many = "<ProgramSet name=\"Many\" zeroBased=\"0\">";

    for (int i = 0; i < 20; ++i)
        many << "<bank name=\"b" << i << "\"/>";

    ProgramSet set;
    set.restoreFromXml (*xml (many + "</ProgramSet>"));
    EXPECT_EQ (set.name, "Many");
    EXPECT_FALSE (set.zeroBased);
    EXPECT_EQ (set.banks[15].name, "b15");

    ProgramSet few;
    few.restoreFromXml (*xml (R"(<ProgramSet><bank name="a"/><bank name="b"/><bank name="c"/></ProgramSet>)"));
    EXPECT_FALSE (few.zeroBased);
    EXPECT_EQ (few.banks[2].name, "c");
    EXPECT_EQ (few.banks[3].name, "Bank 4");
    EXPECT_EQ (few.banks[3].number, 768);

    ProgramSet copy;
    copy.restoreFromXml (*set.createXml());
    EXPECT_EQ (copy.createXml()->toString(), set.createXml()->toString());
}

TEST_F (MidiProgramManagerTests, ImportMergesIntoASetAndKeepsItsName)
{
    auto& custom = *manager().getProgramSets()[0];
    custom.banks[0].programs = { { 1, "One" }, { 2, "Two" } };

    auto file = writeFile ("piano.qmkmidi", R"(<ProgramSet name="Other" zeroBased="0"><bank name="Pianos" low="3"><program number="2" name="Grand"/><program number="7" name="Upright"/></bank></ProgramSet>)");

    EXPECT_TRUE (manager().importSetFromFile (1, file));
    EXPECT_EQ (custom.name, "Custom");
    EXPECT_FALSE (custom.zeroBased);
    EXPECT_EQ (custom.banks[0].name, "Pianos");
    EXPECT_EQ (custom.banks[0].number, 3);
    EXPECT_EQ (custom.banks[0].programs, (std::map<int, juce::String> { { 1, "One" }, { 2, "Grand" }, { 7, "Upright" } }));

    // Stored at once.
    MidiProgramManager restarted (*engine);
    EXPECT_EQ (restarted.getProgramName (1, 0, 7), "Upright");

    const auto before = custom.createXml()->toString();
    EXPECT_FALSE (manager().importSetFromFile (0, file));
    EXPECT_FALSE (manager().importSetFromFile (2, file));
    EXPECT_FALSE (manager().importSetFromFile (1, writeFile ("junk.qmkmidi", "not xml")));
    EXPECT_FALSE (manager().importSetFromFile (1, folder.getChildFile ("missing.qmkmidi")));
    EXPECT_EQ (custom.createXml()->toString(), before);
}

TEST_F (MidiProgramManagerTests, ConvertsMidiNameDocuments)
{
    const auto doc = midnam (R"(<Manufacturer>Acme</Manufacturer><Model>A1</Model><Model>A2</Model>
        <PatchNameList Name="Presets">
          <Patch Name="Lead" ProgramChange="4"/><Patch Name="Again" ProgramChange="4"/><Patch Name="" ProgramChange="5"/><Patch Name="First"/>
        </PatchNameList>
        <PatchNameList Name="Empty"><Patch Name="" ProgramChange="1"/></PatchNameList>
        <ChannelNameSet Name="All">
          <PatchBank Name="User">
            <MIDICommands><ControlChange Control="0" Value="2"/><ControlChange Control="32" Value="1"/><ControlChange Control="7" Value="9"/><ControlChange Control="0"/></MIDICommands>
            <PatchNameList><Patch Name="Pad" ProgramChange="10"/></PatchNameList>
          </PatchBank>
        </ChannelNameSet>)");

    // Junk and zero bytes around the document don't stop it being read.
    juce::MemoryOutputStream bytes;
    bytes.write ("\0\0junk", 6);
    bytes << doc;
    bytes.write ("\0trailing", 9);

    auto parsed = parseMidnamFile (writeFile ("device.MIDNAM", bytes.getMemoryBlock()));
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getStringAttribute ("name"), "Acme A1 A2");
    EXPECT_FALSE (parsed->hasAttribute ("zeroBased"));
    ASSERT_EQ (parsed->getNumChildElements(), 2);

    ProgramSet set;
    set.restoreFromXml (*parsed);
    EXPECT_FALSE (set.zeroBased);
    EXPECT_EQ (set.banks[0].name, "Presets");
    EXPECT_EQ (set.banks[0].programs, (std::map<int, juce::String> { { 0, "First" }, { 4, "Lead" } }));

    auto* user = parsed->getChildElement (1);
    EXPECT_EQ (user->getStringAttribute ("high"), "2");
    EXPECT_EQ (user->getStringAttribute ("low"), "1");
    EXPECT_EQ (set.banks[1].number, 513);
    EXPECT_EQ (set.banks[1].programs.at (10), "Pad");

    auto noMaker = parseMidnamFile (writeFile ("b.midnam", midnam (R"(<Model>A1</Model><Model>A2</Model><PatchNameList Name="P"><Patch Name="x"/></PatchNameList>)")));
    ASSERT_NE (noMaker, nullptr);
    EXPECT_EQ (noMaker->getStringAttribute ("name"), "A1 A2");

    auto imported = writeFile ("c.midnam", bytes.getMemoryBlock());
    EXPECT_TRUE (manager().importSetFromFile (1, imported));
    EXPECT_EQ (manager().getProgramName (1, 1, 10), "Pad");
    EXPECT_EQ (manager().getProgramSets()[0]->name, "Custom");

    auto unnamed = writeFile ("d.midnam", midnam (R"(<Manufacturer>Acme</Manufacturer><PatchNameList Name="P"><Patch Name=""/></PatchNameList>)"));
    EXPECT_EQ (parseMidnamFile (unnamed), nullptr);
    EXPECT_FALSE (manager().importSetFromFile (1, unnamed));
    EXPECT_EQ (parseMidnamFile (writeFile ("e.midnam", "<MIDINameDocument/>")), nullptr);
}

TEST_F (MidiProgramManagerTests, OffersTheReadyMadeSets)
{
    const auto names = MidiProgramManager::getPresetSetNames (*engine);

    EXPECT_EQ (names.size(), (int) getPatchNameResources().size());
    EXPECT_TRUE (names.contains ("General MIDI General MIDI"));
    EXPECT_TRUE (names.contains ("Kestrova Studio Rack S1"));     // "/" is left out of entry names

    auto sorted = names;
    sorted.sort (true);
    EXPECT_EQ (names, sorted);

    for (auto& name : names)
    {
        auto element = juce::parseXML (manager().getPresetSetText (name));
        ASSERT_NE (element, nullptr) << name;
        EXPECT_EQ (element->getStringAttribute ("name").removeCharacters ("/:"), name);
    }

    ProgramSet gm;
    gm.restoreFromXml (*juce::parseXML (manager().getPresetSetText ("General MIDI General MIDI")));

    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (gm.banks[0].programs[i], juce::MidiMessage::getGMInstrumentName (i));

    ProgramSet rack;
    rack.restoreFromXml (*juce::parseXML (manager().getPresetSetText ("Kestrova Studio Rack S1")));
    EXPECT_EQ (rack.banks[15].name, "Card 16");
    EXPECT_EQ (rack.banks[0].programs[1], "Card 1 Split");

    EXPECT_EQ (manager().getPresetSetText ("No Such Set"), juce::String());
}

TEST_F (MidiProgramManagerTests, WritesTheArchiveSafelyAndReplacesAStaleOne)
{
    const auto& data = getPatchNamesArchiveData();
    const auto archive = getPatchNamesArchive (*engine);

    auto contentOf = [] (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    };

    ASSERT_EQ (archive, archiveFile());
    EXPECT_EQ (contentOf (archive), data);

    // An archive of the same size is taken as current and left alone.
    const juce::Time past (2001, 0, 1, 0, 0);
    ASSERT_TRUE (archive.setLastModificationTime (past));
    getPatchNamesArchive (*engine);
    EXPECT_EQ (archive.getLastModificationTime(), past);

    // One of another size (an older program's, or a damaged one) is replaced.
    archive.replaceWithText ("stale");
    EXPECT_EQ (MidiProgramManager::getPresetSetNames (*engine).size(), (int) getPatchNameResources().size());
    EXPECT_EQ (contentOf (archive), data);

    EXPECT_TRUE (warnings.isEmpty());
    EXPECT_EQ (archive.getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST_F (MidiProgramManagerTests, AFailedArchiveWriteIsReported)
{
    // A folder in the archive's place can't be replaced by a file.
    const auto blocker = archiveFile();
    ASSERT_TRUE (blocker.getChildFile ("keep").create().wasOk());

    EXPECT_EQ (getPatchNamesArchive (*engine), blocker);
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].contains ("patchnames.zip"));

    EXPECT_TRUE (MidiProgramManager::getPresetSetNames (*engine).isEmpty());
    EXPECT_TRUE (blocker.getChildFile ("keep").existsAsFile());
    EXPECT_EQ (blocker.getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 0);
}
