#pragma once

#include "engine/model/automation/AutomatableEditItem.h"
#include "engine/selection/Selectable.h"
#include "engine/utilities/LambdaTimer.h"

#include <atomic>
#include <memory>
#include <vector>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The base of the modifier kinds: sources that move the parameters they are
        assigned to. Each kind keeps its settings in its own state tree, a child of a
        MODIFIERS tree.

        Every modifier keeps a history of the values it produced, for the views that
        trace it: the audio thread queues values without locking or allocating, and
        the message thread drains them into a few seconds of samples.
    */
    class Modifier  : public juce::ReferenceCountedObject,
                      public AutomatableEditItem,
                      public Selectable,
                      public AutomatableParameter::ModifierSource,
                      private juce::ValueTree::Listener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Modifier>;
        using Array = juce::ReferenceCountedArray<Modifier>;

        Modifier (Edit&, const juce::ValueTree&);
        ~Modifier() override;

        juce::ValueTree state;

        //==============================================================================
        /** Prepares the modifier for playback. Calls are counted: only the first one
            (after the count was back at 0) stores the rate, calls the kind's own
            initialise and makes the value history; every call clears the parameters'
            pending change notifications. */
        void baseClassInitialise (double sampleRate, int blockSize);

        /** Counts a preparation down; at 0 the kind's own deinitialise runs. */
        void baseClassDeinitialise();

        double getSampleRate() const noexcept               { return sampleRate; }

        //==============================================================================
        /** Queues a value that held for a number of samples. Safe on the audio thread;
            a value that finds the queue full is dropped. */
        void storeValueInHistory (float value, int numSamples) noexcept;

        /** Drains the queued values into the history, ramping linearly from the last
            value to each queued one over its samples, and returns the history's
            samples, oldest first (3 seconds at the prepared rate). Message thread. */
        std::vector<float> getValueHistory();

        /** How many values can wait in the queue. */
        int getHistoryCapacity() const noexcept             { return historyCapacity; }

        /** The seconds of samples each value buffer holds. */
        static constexpr double valueHistorySeconds = 3.0;

    protected:
        /** The kind's own preparation, at the first baseClassInitialise. */
        virtual void initialise (double /*sampleRate*/, int /*blockSize*/) {}
        /** The kind's own clean-up, when the preparations are counted back to 0. */
        virtual void deinitialise() {}

    private:
        /** A circular buffer of the most recent samples of a value. */
        struct ValueBuffer
        {
            ValueBuffer (double rate, double seconds);

            void addRamp (float targetValue, int numSamples);
            std::vector<float> getOldestFirst() const;

            double sampleRate = 0.0;
            float lastValue = 0.0f;
            std::vector<float> values;
            juce::int64 writePosition = 0;
        };

        struct HistoryEntry
        {
            int numSamples = 0;
            float value = 0.0f;
        };

        double sampleRate = 0.0;
        std::unique_ptr<ValueBuffer> valueBuffers[2];

        // A single-producer, single-consumer ring: the audio thread writes, the message
        // thread reads. One entry always stays free to tell full from empty.
        int historyCapacity = 0;
        std::atomic<int> historyReadPosition { 0 }, historyWritePosition { 0 };
        std::vector<HistoryEntry> history;

        int initialiseCount = 0;

        // Bursts of settings changes reach the selectable's listeners as one change.
        LambdaTimer changeTimer;
        static constexpr int changeTimerIntervalMs = 33;

        void resetHistory (int capacity);

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
        void stateChanged();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Modifier)
    };
}
