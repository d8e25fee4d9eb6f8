#include "engine/model/clips/CompManagerRegistry.h"

#include "engine/model/clips/CompManager.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/MidiCompManager.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/clips/WaveCompManager.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"

namespace quellmark::engine
{
    juce::ReferenceCountedObjectPtr<CompManager> CompManagerRegistry::getOrCreate (CompManagerRegistry& registry, Clip& clip)
    {
        {
            const juce::ScopedLock sl (registry.getLock());

            for (auto* manager : registry.getManagers())
                if (&manager->getClip() == &clip && manager->getTakeListTree().getParent() == clip.state)
                    return manager;
        }

        if (auto* waveClip = dynamic_cast<WaveAudioClip*> (&clip))
            return new WaveCompManager (*waveClip);

        if (auto* midiClip = dynamic_cast<MidiClip*> (&clip))
        {
            auto comps = clip.state.getChildWithName (IDs::COMPS);

            if (! comps.isValid())
            {
                comps = juce::ValueTree (IDs::COMPS);
                clip.state.appendChild (comps, &clip.edit.getUndoManager());
            }

            return new MidiCompManager (*midiClip, comps);
        }

        return {};
    }
}
