#pragma once

#include <juce_events/juce_events.h>

namespace quellmark::engine
{
    class Engine;

    /** Whether MIDI learn is on, engine-wide, and who wants to hear when it changes. */
    class MidiLearnState
    {
    public:
        explicit MidiLearnState (Engine&);
        ~MidiLearnState();

        /** Registers itself with the state for its whole life. */
        struct Listener
        {
            explicit Listener (MidiLearnState&);
            virtual ~Listener();

            virtual void midiLearnStatusChanged (bool isActive) = 0;

            MidiLearnState& ownerState;

        private:
            JUCE_DECLARE_NON_COPYABLE (Listener)
        };

        bool isActive() const noexcept     { return learnActive; }
        void setActive (bool shouldBeActive);

        Engine& engine;

    private:
        juce::Array<Listener*> listeners;
        bool learnActive = false;

        JUCE_DECLARE_NON_COPYABLE (MidiLearnState)
    };
}
