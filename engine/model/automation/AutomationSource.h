#pragma once

#include "engine/utilities/Time.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Something that gives a parameter its value over time, made for the state tree
        of the curve it plays (which may not be stored anywhere yet).
    */
    class AutomationSource  : public juce::ReferenceCountedObject
    {
    public:
        explicit AutomationSource (const juce::ValueTree& curveState)  : sourceState (curveState) {}
        ~AutomationSource() override = default;

        /** The curve state the source was made for; invalid when it had none. */
        const juce::ValueTree& getSourceState() const noexcept      { return sourceState; }

        /** True while the source has values to give. Any thread. */
        virtual bool isActive() const noexcept = 0;

        /** Puts the source's value at this time into value and returns true, or returns
            false (leaving value alone) when it has none to give right now. Safe on the
            audio thread: never waits and never allocates. */
        virtual bool getValueAt (TimePosition, float& value) noexcept = 0;

    private:
        juce::ValueTree sourceState;

        JUCE_DECLARE_NON_COPYABLE (AutomationSource)
    };
}
