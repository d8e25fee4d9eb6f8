#include "engine/model/automation/AutomatableEditItem.h"

namespace quellmark::engine
{
    AutomatableEditItem::AutomatableEditItem (Edit& e, const juce::ValueTree& v)
        : EditItem (e, v)
    {
    }

    AutomatableEditItem::~AutomatableEditItem()
    {
        // Owners release their parameters first, while they are still whole.
        jassert (automatableParams.isEmpty());
    }

    AutomatableParameter::Ptr AutomatableEditItem::getAutomatableParameter (int index) const
    {
        return automatableParams[index];
    }

    AutomatableParameter::Ptr AutomatableEditItem::getAutomatableParameterByID (const juce::String& paramID) const
    {
        for (auto* p : automatableParams)
            if (p->paramID == paramID)
                return p;

        return {};
    }

    void AutomatableEditItem::addAutomatableParameter (const AutomatableParameter::Ptr& p)
    {
        jassert (p != nullptr && &p->automatableEditElement == this);
        automatableParams.add (p);
    }

    void AutomatableEditItem::deleteAutomatableParameters()
    {
        automatableParams.clear();
    }
}
