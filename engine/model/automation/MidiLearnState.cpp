#include "engine/model/automation/MidiLearnState.h"

namespace quellmark::engine
{
    MidiLearnState::MidiLearnState (Engine& e)
        : engine (e)
    {
    }

    MidiLearnState::~MidiLearnState() = default;

    void MidiLearnState::setActive (bool shouldBeActive)
    {
        if (learnActive == shouldBeActive)
            return;

        learnActive = shouldBeActive;
        // Backwards with a bounds check, so that a listener may remove itself while called.
        for (int i = listeners.size(); --i >= 0;)
            if (auto* l = listeners[i])
                l->midiLearnStatusChanged (shouldBeActive);
    }

    MidiLearnState::Listener::Listener (MidiLearnState& s)
        : ownerState (s)
    {
        ownerState.listeners.add (this);
    }

    MidiLearnState::Listener::~Listener()
    {
        ownerState.listeners.removeAllInstancesOf (this);
    }
}
