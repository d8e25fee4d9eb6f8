#pragma once

#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/edit/EditItemID.h"

namespace quellmark::engine
{
    class MacroParameterList;

    //==============================================================================
    /**
        A user-made knob (0 to 1) of an edit, track, rack or plugin that can drive
        other parameters. Its state is a MACROPARAMETER tree holding its id, name and
        value.
    */
    class MacroParameter  : public AutomatableParameter,
                            public AutomatableParameter::ModifierSource
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<MacroParameter>;

        MacroParameter (MacroParameterList&, const juce::ValueTree&);
        ~MacroParameter() override;

        /** What a parameter driven by a macro keeps: the id of the macro parameter. */
        struct Assignment
        {
            EditItemID macroParamID;
        };

        juce::ValueTree state;
        const EditItemID macroParameterID;

    private:
        juce::CachedValue<float> value;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroParameter)
    };
}
