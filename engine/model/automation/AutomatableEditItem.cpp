#include "engine/model/automation/AutomatableEditItem.h"

namespace quellmark::engine
{
    AutomatableEditItem::AutomatableEditItem (Edit& e, const juce::ValueTree& v)
        : EditItem (e, v), automationParentState (v)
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

    void AutomatableEditItem::updateActiveParameters()
    {
        bool anyActive = false;

        for (auto* p : automatableParams)
            anyActive = anyActive || p->isAutomationActive();

        automationActive.store (anyActive, std::memory_order_relaxed);
    }

    void AutomatableEditItem::updateParametersAtTime (TimePosition time) noexcept
    {
        if (! isAutomationActive())
            return;

        for (auto* p : automatableParams)
            p->updateFromAutomationAtTime (time);

        lastTimeOfParameterUpdate.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    }

    void AutomatableEditItem::addAutomatableParameter (const AutomatableParameter::Ptr& p)
    {
        jassert (p != nullptr && &p->automatableEditElement == this);
        automatableParams.add (p);
    }

    void AutomatableEditItem::deleteAutomatableParameters()
    {
        for (auto* p : automatableParams)
            p->ownerDeleted();

        automatableParams.clear();
    }
}
