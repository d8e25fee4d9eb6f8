#include "engine/midi/MidiProgramManager.h"
#include "engine/midi/PatchNameResources.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/PropertyStorage.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "utilities/XmlParsing.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quellmark::engine
{
    namespace
    {
        // Element names in program sets, settings and MIDNAM files are matched ignoring case.
        bool isTag (const juce::XmlElement& e, juce::StringRef name)
        {
            return e.getTagName().equalsIgnoreCase (name);
        }

        const juce::XmlElement* findFirstChild (const juce::XmlElement& parent, juce::StringRef name)
        {
            for (auto* child : parent.getChildIterator())
                if (isTag (*child, name))
                    return child;

            return nullptr;
        }

        template <typename Fn>
        void forEachChild (const juce::XmlElement& parent, juce::StringRef name, Fn&& fn)
        {
            for (auto* child : parent.getChildIterator())
                if (isTag (*child, name))
                    fn (*child);
        }

        // An archive that can't be written or read has no entries.
        std::unique_ptr<juce::ZipFile> openPatchNamesArchive (Engine& engine)
        {
            const auto archive = getPatchNamesArchive (engine);

            if (! archive.existsAsFile())
                return {};

            return std::make_unique<juce::ZipFile> (archive);
        }

        int getNumEntries (const juce::ZipFile* zip)
        {
            return zip != nullptr ? zip->getNumEntries() : 0;
        }

        juce::String getEntrySetName (const juce::ZipFile::ZipEntry& entry)
        {
            return entry.filename.upToLastOccurrenceOf (".", false, false);
        }

        // Writes next to the file, then renames over it, so an old file survives a failed write.
        bool replaceFileContent (const juce::File& file, const juce::MemoryBlock& data)
        {
            if (file.getParentDirectory().createDirectory().failed())
                return false;

            juce::TemporaryFile temp (file);

            {
                juce::FileOutputStream out (temp.getFile());

                if (! out.openedOk() || ! out.write (data.getData(), data.getSize()))
                    return false;

                out.flush();

                if (out.getStatus().failed())
                    return false;
            }

            return temp.overwriteTargetFileWithTemporary();
        }
    }

    //==============================================================================
    std::unique_ptr<juce::XmlElement> MidiProgramManager::ProgramSet::Bank::createXml() const
    {
        auto xml = std::make_unique<juce::XmlElement> ("bank");
        xml->setAttribute ("name", name);
        xml->setAttribute ("low", number % 256);
        xml->setAttribute ("high", number / 256);

        for (auto& [programNumber, programName] : programs)
        {
            auto* program = xml->createNewChildElement ("program");
            program->setAttribute ("number", programNumber);
            program->setAttribute ("name", programName);
        }

        return xml;
    }

    void MidiProgramManager::ProgramSet::Bank::restoreFromXml (const juce::XmlElement& xml)
    {
        name = xml.getStringAttribute ("name");
        number = (int) (xml.getIntAttribute ("low") + (juce::int64) xml.getIntAttribute ("high") * 256);

        forEachChild (xml, "program", [this] (const juce::XmlElement& program)
        {
            programs[program.getIntAttribute ("number")] = program.getStringAttribute ("name");
        });
    }

    MidiProgramManager::ProgramSet::ProgramSet()
    {
        for (int i = 0; i < numBanks; ++i)
        {
            banks[(size_t) i].name = "Bank " + juce::String (i + 1);
            banks[(size_t) i].number = i * 256;
        }
    }

    std::unique_ptr<juce::XmlElement> MidiProgramManager::ProgramSet::createXml() const
    {
        auto xml = std::make_unique<juce::XmlElement> ("ProgramSet");
        xml->setAttribute ("name", name);
        xml->setAttribute ("zeroBased", zeroBased ? "1" : "0");

        for (auto& bank : banks)
            xml->addChildElement (bank.createXml().release());

        return xml;
    }

    void MidiProgramManager::ProgramSet::restoreFromXml (const juce::XmlElement& xml)
    {
        name = xml.getStringAttribute ("name");
        zeroBased = xml.getBoolAttribute ("zeroBased");

        size_t index = 0;

        forEachChild (xml, "bank", [this, &index] (const juce::XmlElement& bank)
        {
            if (index < banks.size())
                banks[index++].restoreFromXml (bank);
        });
    }

    //==============================================================================
    MidiProgramManager::MidiProgramManager (Engine& e)
        : engine (e)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (auto xml = engine.getPropertyStorage().getXmlSetting (SettingID::MidiProgramManager))
        {
            for (auto* element : xml->getChildIterator())
            {
                auto set = std::make_unique<ProgramSet>();
                set->restoreFromXml (*element);
                programSets.add (std::move (set));
            }

            if (xml->getBoolAttribute ("createdRootGroup"))
                return;
        }

        // Made once per settings store: a user who deletes or renames it doesn't get it back.
        auto custom = std::make_unique<ProgramSet>();
        custom->name = "Custom";
        programSets.add (std::move (custom));
        saveAll();
    }

    void MidiProgramManager::saveAll()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        juce::XmlElement root ("MidiProgramManager");
        root.setAttribute ("createdRootGroup", "1");

        for (auto* set : programSets)
            root.addChildElement (set->createXml().release());

        engine.getPropertyStorage().setXmlSetting (SettingID::MidiProgramManager, root);
    }

    const MidiProgramManager::ProgramSet* MidiProgramManager::getUserSet (int setIndex) const
    {
        return setIndex >= 1 ? programSets[setIndex - 1] : nullptr;
    }

    juce::String MidiProgramManager::getProgramName (int setIndex, int bank, int program) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto* set = getUserSet (setIndex);

        if (set == nullptr)
        {
            if (auto* gmName = juce::MidiMessage::getGMInstrumentName (program))
                return gmName;

            return {};
        }

        if (juce::isPositiveAndBelow (bank, numBanks))
        {
            auto& programs = set->banks[(size_t) bank].programs;

            if (auto found = programs.find (program); found != programs.end())
                return found->second;
        }

        const auto number = juce::negativeAwareModulo (program, 128);
        return "Patch " + juce::String (set->zeroBased ? number : number + 1);
    }

    juce::String MidiProgramManager::getBankName (int setIndex, int bank) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (auto* set = getUserSet (setIndex))
            if (juce::isPositiveAndBelow (bank, numBanks) && set->banks[(size_t) bank].name.isNotEmpty())
                return set->banks[(size_t) bank].name;

        return "Bank " + juce::String (bank + 1);
    }

    juce::String MidiProgramManager::getDefaultCustomName() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        for (auto* set : programSets)
            if (set->name == "Custom")
                return "Custom";

        return "General MIDI";
    }

    bool MidiProgramManager::importSetFromFile (int setIndex, const juce::File& file)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto xml = file.hasFileExtension ("midnam") ? parseMidnamFile (file)
                                                    : quellmark_utilities::parseXmlFile (file);
        bool imported = false;

        if (xml != nullptr && juce::isPositiveAndBelow (setIndex - 1, programSets.size()))
        {
            auto& set = *programSets.getUnchecked (setIndex - 1);
            const auto name = set.name;
            set.restoreFromXml (*xml);
            set.name = name;
            imported = true;
        }

        saveAll();
        return imported;
    }

    juce::StringArray MidiProgramManager::getPresetSetNames (Engine& e)
    {
        auto zip = openPatchNamesArchive (e);
        juce::StringArray names;

        for (int i = 0; i < getNumEntries (zip.get()); ++i)
            names.add (getEntrySetName (*zip->getEntry (i)));

        names.sort (true);
        return names;
    }

    juce::String MidiProgramManager::getPresetSetText (const juce::String& setName) const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto zip = openPatchNamesArchive (engine);

        for (int i = 0; i < getNumEntries (zip.get()); ++i)
            if (getEntrySetName (*zip->getEntry (i)) == setName)
                if (auto stream = std::unique_ptr<juce::InputStream> (zip->createStreamForEntry (i)))
                    return stream->readEntireStreamAsString();

        return {};
    }

    //==============================================================================
    juce::File getPatchNamesArchive (Engine& engine)
    {
        const auto folder = engine.getTemporaryFileManager().getTempDirectory();

        if (folder.getFullPathName().isEmpty())
            return {};

        const auto archive = folder.getChildFile ("patchnames.zip");
        const auto& data = getPatchNamesArchiveData();

        // A file of another size is from another version of the program, or damaged.
        if (archive.existsAsFile() && archive.getSize() == (juce::int64) data.getSize())
            return archive;

        if (! replaceFileContent (archive, data))
        {
            juce::Logger::writeToLog ("*** ERROR: Couldn't write " + archive.getFullPathName());
            engine.getUIBehaviour().showWarningMessage ("Couldn't write the library of program sets to "
                                                        + archive.getFullPathName());
        }

        return archive;
    }

    std::unique_ptr<juce::XmlElement> parseMidnamFile (const juce::File& file)
    {
        auto doc = quellmark_utilities::parseXmlFile (file);

        if (doc == nullptr)
        {
            // Some files carry junk or zero bytes around the document.
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);

            for (size_t i = 0; i < bytes.getSize(); ++i)
                if (bytes[i] == 0)
                    bytes[i] = ' ';

            auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
            const auto start = text.indexOfChar ('<');
            const auto end = text.lastIndexOfChar ('>');

            if (start >= 0 && end >= 0)
                text = text.substring (start, end + 1);

            doc = quellmark_utilities::parseXmlText (text);
        }

        if (doc == nullptr)
            return {};

        auto* deviceNames = findFirstChild (*doc, "MasterDeviceNames");

        if (deviceNames == nullptr)
            return {};

        juce::String setName;

        if (auto* manufacturer = findFirstChild (*deviceNames, "Manufacturer"))
            setName = manufacturer->getAllSubText();

        forEachChild (*deviceNames, "Model", [&setName] (const juce::XmlElement& model)
        {
            setName << ' ' << model.getAllSubText();
        });

        struct Bank
        {
            juce::String name;
            juce::Array<std::pair<juce::String, int>> programs;
            int high = 0, low = 0;

            void addPatches (const juce::XmlElement& patchNameList)
            {
                forEachChild (patchNameList, "Patch", [this] (const juce::XmlElement& patch)
                {
                    const auto patchName = patch.getStringAttribute ("Name");

                    if (patchName.isEmpty())
                        return;

                    const auto number = patch.getIntAttribute ("ProgramChange");

                    for (auto& p : programs)
                        if (p.second == number)
                            return;     // the first name of a number wins

                    programs.add ({ patchName, number });
                });
            }
        };

        std::vector<Bank> banks;

        auto findBank = [&banks] (const juce::String& name) -> Bank&
        {
            for (auto& b : banks)
                if (b.name == name)
                    return b;

            banks.push_back ({});
            banks.back().name = name;
            return banks.back();
        };

        forEachChild (*deviceNames, "PatchNameList", [&findBank] (const juce::XmlElement& list)
        {
            findBank (list.getStringAttribute ("Name")).addPatches (list);
        });

        forEachChild (*deviceNames, "ChannelNameSet", [&findBank] (const juce::XmlElement& channelNameSet)
        {
            forEachChild (channelNameSet, "PatchBank", [&findBank] (const juce::XmlElement& patchBank)
            {
                auto& bank = findBank (patchBank.getStringAttribute ("Name"));

                if (auto* commands = findFirstChild (patchBank, "MIDICommands"))
                {
                    forEachChild (*commands, "ControlChange", [&bank] (const juce::XmlElement& cc)
                    {
                        if (! (cc.hasAttribute ("Control") && cc.hasAttribute ("Value")))
                            return;

                        const auto control = cc.getIntAttribute ("Control");

                        if (control == 0)
                            bank.high = cc.getIntAttribute ("Value");
                        else if (control == 32)
                            bank.low = cc.getIntAttribute ("Value");
                    });
                }

                if (auto* list = findFirstChild (patchBank, "PatchNameList"))
                    bank.addPatches (*list);
            });
        });

        banks.erase (std::remove_if (banks.begin(), banks.end(), [] (const Bank& b) { return b.programs.isEmpty(); }),
                     banks.end());

        if (banks.empty())
            return {};

        auto set = std::make_unique<juce::XmlElement> ("ProgramSet");
        set->setAttribute ("name", setName.trim());

        for (auto& b : banks)
        {
            auto* bank = set->createNewChildElement ("bank");
            bank->setAttribute ("name", b.name);
            bank->setAttribute ("high", b.high);
            bank->setAttribute ("low", b.low);

            for (auto& [programName, number] : b.programs)
            {
                auto* program = bank->createNewChildElement ("program");
                program->setAttribute ("name", programName);
                program->setAttribute ("number", number);
            }
        }

        return set;
    }
}
