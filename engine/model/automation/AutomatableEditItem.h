#pragma once

#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/edit/EditItem.h"

#include <atomic>

namespace quellmark::engine
{
    //==============================================================================
    /**
        An edit item that owns automatable parameters (plugins, modifiers, macro lists
        and tracks), listed in the order the item gives them.
    */
    class AutomatableEditItem  : public EditItem
    {
    public:
        AutomatableEditItem (Edit&, const juce::ValueTree&);
        ~AutomatableEditItem() override;

        /** A copy of the item's parameters, in order. */
        AutomatableParameter::Array getAutomatableParameters() const      { return automatableParams; }
        int getNumAutomatableParameters() const noexcept                { return automatableParams.size(); }
        AutomatableParameter::Ptr getAutomatableParameter (int index) const;

        /** The parameter with this id, or null. */
        AutomatableParameter::Ptr getAutomatableParameterByID (const juce::String& paramID) const;

        /** The owner's state, which holds the AUTOMATIONCURVE children of its parameters. */
        const juce::ValueTree& getAutomationParentState() const noexcept    { return automationParentState; }

        //==============================================================================
        /** True while at least one parameter is driven by its automation. Any thread. */
        bool isAutomationActive() const noexcept        { return automationActive.load (std::memory_order_relaxed); }

        /** Works out the automation-active flag again from the parameters. Message
            thread; parameters call it when their curve changes. */
        void updateActiveParameters();

        /** Sets every automated parameter from its automation at this time. Safe on
            the audio thread. */
        void updateParametersAtTime (TimePosition) noexcept;

        /** The millisecond counter when the parameters were last brought to a time.
            Whoever brings them there sets it. */
        std::atomic<juce::uint32> lastTimeOfParameterUpdate { 0 };

    protected:
        void addAutomatableParameter (const AutomatableParameter::Ptr&);

        /** Owners call this in their destructors: parameters refer back to their owner. */
        void deleteAutomatableParameters();

    private:
        AutomatableParameter::Array automatableParams;
        juce::ValueTree automationParentState;
        std::atomic<bool> automationActive { false };

        JUCE_DECLARE_NON_COPYABLE (AutomatableEditItem)
    };
}
