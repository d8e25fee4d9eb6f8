#pragma once

#include <juce_core/juce_core.h>

#include "engine/selection/Selectable.h"

#include <atomic>

namespace quellmark::engine
{
    class Engine;

    /**
        Anything that can feed live audio or MIDI into tracks: a physical audio channel
        or pair, a MIDI port, a virtual MIDI input or a track's output. The device
        manager creates, lists and deletes them.
    */
    class InputDevice  : public Selectable
    {
    public:
        /** What getDeviceKind() returns; decisions that depend on the kind of input use it. */
        enum InputDeviceKind
        {
            waveInput           = 0,    ///< a physical channel or channel pair
            trackWaveInput      = 1,    ///< a track's audio output
            midiInput           = 2,    ///< a physical MIDI port
            virtualMidiInput    = 3,    ///< merges chosen MIDI inputs
            trackMidiInput      = 4     ///< a track's MIDI output
        };

        InputDevice (Engine&, const juce::String& type, const juce::String& name);
        ~InputDevice() override;

        Engine& engine;

        //==============================================================================
        juce::String getSelectableDescription() override;

        virtual InputDeviceKind getDeviceKind() const = 0;
        virtual bool isEnabled() const                      { return enabled.load(); }
        virtual void setEnabled (bool) = 0;
        virtual bool isMidi() const                         { return false; }

        /** Inputs that carry a track's output: the edit switches them, not the user. */
        bool isTrackDevice() const                          { return getDeviceKind() == trackWaveInput
                                                                       || getDeviceKind() == trackMidiInput; }

        const juce::String& getName() const noexcept        { return name; }
        const juce::String& getType() const noexcept        { return type; }

    protected:
        std::atomic<bool> enabled { false };
        bool endToEnd = false;

    private:
        const juce::String type, name;

        JUCE_DECLARE_NON_COPYABLE (InputDevice)
    };
}
