#include "engine/midi/MidiProgramManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/PropertyStorage.h"

namespace quellmark::engine
{
    MidiProgramManager::MidiProgramManager (Engine& e)
        : engine (e)
    {
        if (auto xml = engine.getPropertyStorage().getXmlSetting (SettingID::MidiProgramManager))
            for (auto* set : xml->getChildIterator())
                programSets.add (std::make_unique<juce::XmlElement> (*set));
    }
}
