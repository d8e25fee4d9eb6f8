#include "engine/model/automation/MacroParameter.h"

#include "engine/model/automation/MacroParameterList.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        juce::ValueTree withID (MacroParameterList& list, juce::ValueTree v)
        {
            EditItemID::readOrCreateNewID (list.edit, v);
            return v;
        }
    }

    MacroParameter::MacroParameter (MacroParameterList& list, const juce::ValueTree& v)
        : AutomatableParameter (EditItemID::fromID (withID (list, v)).toString(),
                                v[IDs::name].toString(), list, { 0.0f, 1.0f }),
          state (v),
          macroParameterID (EditItemID::fromID (v))
    {
        value.referTo (state, IDs::value, nullptr, 0.0f);
        attachToCurrentValue (value);
    }

    MacroParameter::~MacroParameter()
    {
        detachFromCurrentValue();
    }
}
