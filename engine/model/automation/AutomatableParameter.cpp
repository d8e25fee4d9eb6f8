#include "engine/model/automation/AutomatableParameter.h"

#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/automation/AutomationCurveSource.h"
#include "engine/model/edit/Edit.h"

namespace quellmark::engine
{
    namespace
    {
        bool isOnMessageThread()
        {
            auto* mm = juce::MessageManager::getInstanceWithoutCreating();
            return mm != nullptr && mm->isThisTheMessageThread();
        }
    }

    AutomatableParameter::AutomatableParameter (const juce::String& paramIDToUse, const juce::String& nameToUse,
                                                AutomatableEditItem& owner, juce::NormalisableRange<float> range)
        : paramID (paramIDToUse),
          paramName (nameToUse),
          automatableEditElement (owner),
          valueRange (range)
    {
        currentValue = limitToRange (range.start);
        valueToStringFunction = [] (float v) { return juce::String (v, 3); };
        curveSource = std::make_unique<AutomationCurveSource> (*this);
    }

    AutomatableParameter::~AutomatableParameter()
    {
        cancelPendingUpdate();
        detachFromCurrentValue();
        curveSource.reset();
    }

    AutomationCurve& AutomatableParameter::getCurve() noexcept
    {
        return curveSource->curve;
    }

    bool AutomatableParameter::isAutomationActive() const noexcept
    {
        return curveSource->isActive();
    }

    void AutomatableParameter::updateFromAutomationAtTime (TimePosition time) noexcept
    {
        if (! isAutomationActive())
            return;

        // Only the message thread may read the curve; elsewhere an out-of-date copy
        // serves until its refresh timer has run.
        if (! curveSource->areInterpolatedPointsUpToDate() && isOnMessageThread())
            curveSource->updateInterpolatedPoints();

        float value = 0.0f;

        if (curveSource->getValueAt (time, value))
            setParameter (value, juce::sendNotificationAsync);
    }

    void AutomatableParameter::ownerDeleted()
    {
        ownerIsAlive = false;
        curveSource->detach();
    }

    void AutomatableParameter::curveHasChanged()
    {
        curveSource->curveChanged();

        if (ownerIsAlive)
            automatableEditElement.updateActiveParameters();

        // A listener removed by an earlier one is not called.
        const auto snapshot = listeners.getListeners();

        for (auto* l : snapshot)
            if (listeners.contains (l))
                l->curveHasChanged (*this);
    }

    float AutomatableParameter::getCurrentNormalisedValue() const noexcept
    {
        return valueRange.convertTo0to1 (getCurrentValue());
    }

    float AutomatableParameter::limitToRange (float value) const noexcept
    {
        return valueRange.snapToLegalValue (juce::jlimit (valueRange.start, valueRange.end, value));
    }

    void AutomatableParameter::setNormalisedParameter (float normalisedValue, juce::NotificationType n)
    {
        setParameter (valueRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue)), n);
    }

    void AutomatableParameter::setParameter (float value, juce::NotificationType notification)
    {
        value = limitToRange (value);

        if (currentValue.exchange (value) == value)
            return;

        const bool onMessageThread = isOnMessageThread();
        bool needsAsyncUpdate = false;

        if (attachedValue != nullptr)
        {
            if (onMessageThread)
                writeToAttachedValue();
            else
                needsAsyncUpdate = ! pendingWriteToState.exchange (true);
        }

        if (notification == juce::sendNotificationSync && onMessageThread)
            callListeners();
        else if (notification != juce::dontSendNotification)
            needsAsyncUpdate = ! pendingNotification.exchange (true) || needsAsyncUpdate;

        if (needsAsyncUpdate)
            triggerAsyncUpdate();
    }

    void AutomatableParameter::attachToCurrentValue (juce::CachedValue<float>& v)
    {
        detachFromCurrentValue();

        attachedValue = &v;
        attachedState = v.getValueTree();
        attachedState.addListener (this);
        currentValue = limitToRange (v.get());
    }

    void AutomatableParameter::detachFromCurrentValue()
    {
        if (attachedValue == nullptr)
            return;

        attachedState.removeListener (this);
        attachedState = {};
        attachedValue = nullptr;
    }

    void AutomatableParameter::writeToAttachedValue()
    {
        pendingWriteToState = false;

        if (attachedValue != nullptr && attachedValue->get() != getCurrentValue())
            *attachedValue = getCurrentValue();
    }

    void AutomatableParameter::callListeners()
    {
        // A listener removed by an earlier one is not called; one added is not called now.
        const auto snapshot = listeners.getListeners();

        for (auto* l : snapshot)
            if (listeners.contains (l))
                l->currentValueChanged (*this);
    }

    void AutomatableParameter::handleAsyncUpdate()
    {
        if (pendingWriteToState)
            writeToAttachedValue();

        if (pendingNotification.exchange (false))
            callListeners();
    }

    void AutomatableParameter::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (attachedValue == nullptr || tree != attachedState || property != attachedValue->getPropertyID())
            return;

        // The cached value may not have heard of the change yet, so read the tree itself.
        const auto stored = tree.getPropertyPointer (property);
        const float newValue = limitToRange (stored != nullptr ? static_cast<float> (*stored)
                                                               : attachedValue->getDefault());

        if (currentValue.exchange (newValue) != newValue)
            callListeners();
    }

    juce::String AutomatableParameter::getFullName() const
    {
        return automatableEditElement.getName() + " >> " + paramName;
    }

    juce::String AutomatableParameter::valueToString (float value) const
    {
        return valueToStringFunction != nullptr ? valueToStringFunction (value)
                                                : juce::String (value, 3);
    }
}
