#include "engine/model/automation/AutomatableParameter.h"

#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/Identifiers.h"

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

    struct AutomatableParameter::CurveStateListener  : public juce::ValueTree::Listener
    {
        explicit CurveStateListener (AutomatableParameter& p) : parameter (p) {}

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
        {
            if (tree.getParent() == parameter.curve->state)
                parameter.curveHasChanged();
        }

        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override          { changedIfCurve (parent); }
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override   { changedIfCurve (parent); }
        void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override           { changedIfCurve (parent); }

        void changedIfCurve (const juce::ValueTree& tree)
        {
            if (tree == parameter.curve->state)
                parameter.curveHasChanged();
        }

        AutomatableParameter& parameter;
    };

    AutomatableParameter::AutomatableParameter (const juce::String& paramIDToUse, const juce::String& nameToUse,
                                                AutomatableEditItem& owner, juce::NormalisableRange<float> range)
        : paramID (paramIDToUse),
          paramName (nameToUse),
          automatableEditElement (owner),
          valueRange (range)
    {
        currentValue = limitToRange (range.start);
        valueToStringFunction = [] (float v) { return juce::String (v, 3); };
    }

    AutomatableParameter::~AutomatableParameter()
    {
        cancelPendingUpdate();
        detachFromCurrentValue();

        if (curve != nullptr && curveListener != nullptr)
            curve->state.removeListener (curveListener.get());
    }

    AutomationCurve& AutomatableParameter::getCurve()
    {
        if (curve == nullptr)
        {
            const auto& parent = automatableEditElement.getAutomationParentState();
            juce::ValueTree curveState;

            for (auto child : parent)
                if (child.hasType (IDs::AUTOMATIONCURVE) && child[IDs::paramID].toString() == paramID)
                    curveState = child;

            curve = std::make_unique<AutomationCurve> (parent, curveState, &automatableEditElement.edit.getUndoManager());
            curve->setOwnerParameter (this);
            curveListener = std::make_unique<CurveStateListener> (*this);
            curve->state.addListener (curveListener.get());
            updatePlaybackPoints();
        }

        return *curve;
    }

    void AutomatableParameter::updatePlaybackPoints()
    {
        // Built here on the message thread and swapped in under the lock, so that the
        // audio thread never reads the tree nor frees the old copy.
        std::vector<AutomationCurve::AutomationPoint> newPoints;

        if (curve != nullptr)
            for (const auto& p : curve->getAllPoints())
                newPoints.push_back (p);

        const bool hasPoints = ! newPoints.empty();

        {
            const juce::SpinLock::ScopedLockType sl (playbackPointsLock);
            playbackPoints.swap (newPoints);
        }

        hasAutomationPoints.store (hasPoints, std::memory_order_relaxed);
    }

    void AutomatableParameter::updateFromAutomationAtTime (TimePosition time) noexcept
    {
        if (! isAutomationActive())
            return;

        float value = 0.0f;

        {
            const juce::SpinLock::ScopedTryLockType sl (playbackPointsLock);

            if (! sl.isLocked() || playbackPoints.empty())
                return;

            value = AutomationCurve::getValueAt (playbackPoints.data(), (int) playbackPoints.size(), time);
        }

        setParameter (value, juce::sendNotificationAsync);
    }

    void AutomatableParameter::ownerDeleted()
    {
        if (curve != nullptr && curveListener != nullptr)
            curve->state.removeListener (curveListener.get());

        curveListener.reset();
    }

    void AutomatableParameter::curveHasChanged()
    {
        updatePlaybackPoints();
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
