#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Engine;

    /** The user's MIDI program and bank names, one program set per stored element. */
    class MidiProgramManager
    {
    public:
        /** Reads the stored program sets. */
        explicit MidiProgramManager (Engine&);

        int getNumProgramSets() const noexcept      { return programSets.size(); }
        const juce::XmlElement* getProgramSet (int index) const   { return programSets[index]; }

        Engine& engine;

    private:
        juce::OwnedArray<juce::XmlElement> programSets;

        JUCE_DECLARE_NON_COPYABLE (MidiProgramManager)
    };
}
