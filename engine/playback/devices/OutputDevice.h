#pragma once

#include <juce_core/juce_core.h>

#include "engine/selection/Selectable.h"

namespace quellmark::engine
{
    class Engine;

    /**
        A destination for what an edit plays: a channel or channel pair of the open
        audio device, or a MIDI output port. The device manager creates and deletes them.
    */
    class OutputDevice  : public Selectable
    {
    public:
        OutputDevice (Engine&, const juce::String& type, const juce::String& name);
        ~OutputDevice() override;

        Engine& engine;

        //==============================================================================
        juce::String getSelectableDescription() override;

        virtual juce::String getName() const                { return name; }
        const juce::String& getType() const noexcept        { return type; }
        bool isEnabled() const noexcept                     { return enabled; }

        virtual void setEnabled (bool) = 0;
        virtual bool isMidi() const                         { return false; }

        /** A stable identifier of the output, used to name the freeze files rendered for
            it: a hash of the name followed by "MIDI" (translated) for MIDI outputs or by
            the open audio device type's name for wave outputs. It changes only when one
            of these does. */
        juce::String getDeviceID() const;

        /** The text getDeviceID() hashes into an id, in lower-case hexadecimal. */
        static juce::String hashDeviceIDText (const juce::String&);

    protected:
        /** Returns an error text, empty on success. */
        virtual juce::String openDevice() = 0;
        virtual void closeDevice() = 0;

        bool enabled = false;

    private:
        const juce::String type, name;

        JUCE_DECLARE_NON_COPYABLE (OutputDevice)
    };
}
