#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <memory>

namespace quellmark::engine
{
    class Engine;

    //==============================================================================
    /**
        The names of banks and programs of the instruments that MIDI outputs drive.

        Set index 0 is the fixed "General MIDI" set; index k >= 1 is the user's set at
        position k - 1. The user's sets are kept in the "MidiProgramManager" setting;
        whoever changes them calls saveAll() afterwards. Message thread only.
    */
    class MidiProgramManager
    {
    public:
        static constexpr int numBanks = 16;

        //==============================================================================
        /** A named table of 16 banks with program names. */
        struct ProgramSet
        {
            /** Name empty, zero-based, banks "Bank 1" .. "Bank 16" numbered 0, 256 .. 3840. */
            ProgramSet();

            struct Bank
            {
                std::unique_ptr<juce::XmlElement> createXml() const;

                /** Reads name and number; program names are merged into the existing ones. */
                void restoreFromXml (const juce::XmlElement&);

                juce::String name;
                int number = 0;                         // bank select: high * 256 + low
                std::map<int, juce::String> programs;   // an empty name is still a name
            };

            std::unique_ptr<juce::XmlElement> createXml() const;

            /** Reads the name, the numbering choice and the first 16 banks; banks the
                element doesn't give keep their content. */
            void restoreFromXml (const juce::XmlElement&);

            juce::String name;
            bool zeroBased = true;
            std::array<Bank, numBanks> banks;
        };

        //==============================================================================
        /** Loads the stored sets; on the first start ever also makes a "Custom" set. */
        explicit MidiProgramManager (Engine&);

        /** The user's sets in the order shown and stored; edit them, then call saveAll(). */
        juce::OwnedArray<ProgramSet>& getProgramSets() noexcept     { return programSets; }
        int getNumProgramSets() const noexcept                      { return programSets.size(); }

        /** Writes all sets to the setting. */
        void saveAll();

        // An index that names no user set (negative or past the end) reads as General MIDI.
        juce::String getProgramName (int setIndex, int bank, int program) const;
        juce::String getBankName (int setIndex, int bank) const;

        /** "Custom" when a user set has that name, else "General MIDI". */
        juce::String getDefaultCustomName() const;

        /** Reads a program-set file or a MIDNAM file (".midnam") into the user set at
            the index, keeping its name. False, with no set changed, when the file is
            unusable or the index names no user set. */
        bool importSetFromFile (int setIndex, const juce::File&);

        /** The names of the ready-made sets, sorted ignoring case. */
        static juce::StringArray getPresetSetNames (Engine&);

        /** The program-set file text of a ready-made set, or empty. */
        juce::String getPresetSetText (const juce::String& setName) const;

        Engine& engine;

    private:
        const ProgramSet* getUserSet (int setIndex) const;

        juce::OwnedArray<ProgramSet> programSets;

        JUCE_DECLARE_NON_COPYABLE (MidiProgramManager)
    };

    /** The patch-name archive, "patchnames.zip" in the engine's temporary folder. It is
        (re)written from the program's resources when missing or of another size; a
        failed write is logged and shown as a warning, and leaves any old file alone. */
    juce::File getPatchNamesArchive (Engine&);

    /** Converts a MIDI Name Document to a program-set element; null when the file
        holds no device names or no named patch. */
    std::unique_ptr<juce::XmlElement> parseMidnamFile (const juce::File&);
}
