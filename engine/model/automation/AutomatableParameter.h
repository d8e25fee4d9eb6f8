#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace quellmark::engine
{
    class AutomatableEditItem;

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
        juce::String getParameterName() const           { return paramName; }

        /** The owner's name, " >> " and the parameter's name. */
        virtual juce::String getFullName() const;

        juce::String valueToString (float value) const;

        /** Turns a value into text; by default the number with three decimals. */
        std::function<juce::String (float)> valueToStringFunction;

        //==============================================================================
        void addListener (Listener* l)                  { listeners.add (l); }
        void removeListener (Listener* l)               { listeners.remove (l); }

    private:
        std::atomic<float> currentValue { 0.0f };
        std::atomic<bool> pendingNotification { false };
        std::atomic<bool> pendingWriteToState { false };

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
