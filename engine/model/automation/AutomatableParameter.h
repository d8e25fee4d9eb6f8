#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "engine/model/automation/AutomationCurve.h"

namespace quellmark::engine
{
    class AutomatableEditItem;
    class AutomationCurveSource;

    //==============================================================================
    /**
        One value of a plugin, modifier or macro list that can be automated.

        The current value lives in an atomic, so the audio thread reads it without a
        lock. When the parameter is attached to a cached value of its owner's state, the
        state is the stored copy: changes of the property (undo, scripts) reach the
        parameter, and values set on the message thread are written back to it.
    */
    class AutomatableParameter  : public juce::ReferenceCountedObject,
                                  private juce::ValueTree::Listener,
                                  private juce::AsyncUpdater
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<AutomatableParameter>;
        using Array = juce::ReferenceCountedArray<AutomatableParameter>;

        /** The common base of what can drive a parameter besides its curve. */
        class ModifierSource
        {
        public:
            virtual ~ModifierSource() = default;
        };

        /** Told on the message thread when the current value changed. */
        class Listener
        {
        public:
            virtual ~Listener() = default;
            virtual void currentValueChanged (AutomatableParameter&) = 0;

            /** The parameter's automation curve gained, lost or changed points. */
            virtual void curveHasChanged (AutomatableParameter&) {}
        };

        AutomatableParameter (const juce::String& paramID, const juce::String& name,
                              AutomatableEditItem& owner, juce::NormalisableRange<float> valueRange);
        ~AutomatableParameter() override;

        const juce::String paramID;
        const juce::String paramName;
        AutomatableEditItem& automatableEditElement;
        const juce::NormalisableRange<float> valueRange;

        //==============================================================================
        /** Safe on any thread; takes no lock. */
        float getCurrentValue() const noexcept          { return currentValue.load (std::memory_order_relaxed); }
        float getCurrentNormalisedValue() const noexcept;

        /** Sets the value, limited to the range. On the message thread the attached
            property is written at once, elsewhere shortly afterwards on the message
            thread. With sendNotificationSync on the message thread the listeners hear of
            it at once, with sendNotification(Async) shortly afterwards, and with
            dontSendNotification not at all. */
        void setParameter (float value, juce::NotificationType);
        void setNormalisedParameter (float normalisedValue, juce::NotificationType);

        /** Makes the cached value the stored copy of this parameter and takes its value. */
        void attachToCurrentValue (juce::CachedValue<float>&);
        void detachFromCurrentValue();

        //==============================================================================
        /** The parameter's automation: the owner's AUTOMATIONCURVE child carrying this
            parameter's id, or a new empty curve that joins the owner's state once it has
            points. Changes go through the edit's undo manager. Message thread only. */
        AutomationCurve& getCurve() noexcept;

        /** What plays the curve: it keeps the copy of the curve's points that playback
            reads. */
        AutomationCurveSource& getCurveSource() noexcept     { return *curveSource; }

        /** True when the curve has points, so playback takes the value from it. Any thread. */
        bool isAutomationActive() const noexcept;

        /** Sets the value from the curve at this time when the curve has points; the
            stored property catches up on the message thread. Safe on the audio thread:
            it reads the curve source's copy of the points and skips the update rather
            than wait while that copy is being replaced. On the message thread an
            out-of-date copy is rebuilt first. */
        void updateFromAutomationAtTime (TimePosition) noexcept;

        /** Called when the curve's points change: has the curve source refresh its copy
            of them (shortly, unless the edit is still loading), then tells the owner and
            the listeners. */
        void curveHasChanged();

        /** Called as the owner goes: a parameter kept alive past its owner stops
            telling it about curve changes. */
        void ownerDeleted();

        //==============================================================================
        juce::String getParameterName() const           { return paramName; }

        /** The owner's name, " >> " and the parameter's name. */
        virtual juce::String getFullName() const;

        juce::String valueToString (float value) const;

        /** Turns a value into text; by default the number with three decimals. */
        std::function<juce::String (float)> valueToStringFunction;

        //==============================================================================
        /** Forgets that a change notification is under way, so the next change sends
            one again; called when the owner is prepared for playback. */
        void clearPendingNotification() noexcept        { pendingNotification.store (false); }

        void addListener (Listener* l)                  { listeners.add (l); }
        void removeListener (Listener* l)               { listeners.remove (l); }

    private:
        std::atomic<float> currentValue { 0.0f };
        std::atomic<bool> pendingNotification { false };
        std::atomic<bool> pendingWriteToState { false };

        std::unique_ptr<AutomationCurveSource> curveSource;
        bool ownerIsAlive = true;
        juce::CachedValue<float>* attachedValue = nullptr;
        juce::ValueTree attachedState;
        juce::ListenerList<Listener> listeners;

        float limitToRange (float) const noexcept;
        void writeToAttachedValue();
        void callListeners();

        void handleAsyncUpdate() override;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomatableParameter)
    };
}
