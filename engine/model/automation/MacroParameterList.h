#pragma once

#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/model/automation/MacroParameter.h"
#include "engine/model/edit/ValueTreeObjectList.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The macro parameters of one edit, track, rack or plugin, kept in step with the
        MACROPARAMETER children of a MACROPARAMETERS tree. The macro parameters are
        also this item's automatable parameters.
    */
    class MacroParameterList  : public AutomatableEditItem,
                                public juce::ChangeBroadcaster,
                                private ValueTreeObjectList<MacroParameter, juce::CriticalSection>
    {
    public:
        MacroParameterList (Edit&, const juce::ValueTree& macroParametersState);
        ~MacroParameterList() override;

        /** A counted copy of the macro parameters, taken under the list's lock. */
        juce::ReferenceCountedArray<MacroParameter> getMacroParameters() const;

        juce::ValueTree state;

    private:
        bool isSuitableType (const juce::ValueTree&) const override;
        MacroParameter* createNewObject (const juce::ValueTree&) override;
        void deleteObject (MacroParameter*) override;
        void newObjectAdded (MacroParameter*) override;
        void objectRemoved (MacroParameter*) override;
        void objectOrderChanged() override;

        void refreshAutomatableParameters();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroParameterList)
    };

    //==============================================================================
    /** Gives an edit, track or plugin its macro parameter list, built on the
        MACROPARAMETERS child of the owner's state (made when missing, without undo). */
    class MacroParameterElement
    {
    public:
        MacroParameterElement (Edit&, const juce::ValueTree& ownerState);
        virtual ~MacroParameterElement();

        MacroParameterList& getMacroParameterList() const noexcept     { return *macroParameterList; }

        juce::ReferenceCountedArray<MacroParameter> getMacroParameters() const;

    private:
        std::unique_ptr<MacroParameterList> macroParameterList;

        JUCE_DECLARE_NON_COPYABLE (MacroParameterElement)
    };
}
