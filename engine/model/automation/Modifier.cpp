#include "engine/model/automation/Modifier.h"

#include <cmath>

namespace quellmark::engine
{
    Modifier::Modifier (Edit& e, const juce::ValueTree& v)
        : AutomatableEditItem (e, v),
          state (v)
    {
        resetHistory (1);

        changeTimer.setCallback ([this]
        {
            changeTimer.stopTimer();
            changed();
        });

        state.addListener (this);
    }

    Modifier::~Modifier()
    {
        state.removeListener (this);
        changeTimer.stopTimer();
        notifyListenersOfDeletion();
        deleteAutomatableParameters();
    }

    //==============================================================================
    void Modifier::baseClassInitialise (double newSampleRate, int blockSize)
    {
        if (initialiseCount++ == 0)
        {
            sampleRate = newSampleRate;
            initialise (newSampleRate, blockSize);

            for (auto& buffer : valueBuffers)
                buffer = std::make_unique<ValueBuffer> (newSampleRate, valueHistorySeconds);

            const auto numSamples = (int) valueBuffers[0]->values.size();
            resetHistory (blockSize > 0 ? (numSamples / blockSize) * 2 : 1);
        }

        for (auto* p : getAutomatableParameters())
            p->clearPendingNotification();
    }

    void Modifier::baseClassDeinitialise()
    {
        jassert (initialiseCount > 0);

        if (initialiseCount > 0 && --initialiseCount == 0)
            deinitialise();
    }

    //==============================================================================
    void Modifier::resetHistory (int capacity)
    {
        capacity = juce::jmax (1, capacity);
        historyCapacity = capacity;
        historyReadPosition.exchange (0);
        historyWritePosition.exchange (0);
        history.resize ((size_t) capacity + 1);
    }

    void Modifier::storeValueInHistory (float value, int numSamples) noexcept
    {
        const int size = (int) history.size();

        if (size == 0)
            return;

        const int write = historyWritePosition.load (std::memory_order_relaxed);
        const int next = (write + 1) % size;

        if (next == historyReadPosition.load (std::memory_order_acquire))
            return;

        history[(size_t) write] = { numSamples, value };
        historyWritePosition.store (next, std::memory_order_release);
    }

    std::vector<float> Modifier::getValueHistory()
    {
        JUCE_ASSERT_MESSAGE_THREAD

        auto& buffer = valueBuffers[1];

        if (buffer == nullptr)
            return {};

        const int size = (int) history.size();
        int read = historyReadPosition.load (std::memory_order_relaxed);

        while (read != historyWritePosition.load (std::memory_order_acquire))
        {
            const auto entry = history[(size_t) read];
            buffer->addRamp (entry.value, entry.numSamples);
            read = (read + 1) % size;
            historyReadPosition.store (read, std::memory_order_release);
        }

        return buffer->getOldestFirst();
    }

    //==============================================================================
    Modifier::ValueBuffer::ValueBuffer (double rate, double seconds)
        : sampleRate (rate),
          values ((size_t) juce::jmax (0.0, std::round (rate * seconds)), 0.0f)
    {
    }

    void Modifier::ValueBuffer::addRamp (float targetValue, int numSamples)
    {
        const auto size = (juce::int64) values.size();

        if (size == 0 || numSamples <= 0)
        {
            lastValue = targetValue;
            return;
        }

        // Only the most recent samples survive, so a long ramp writes just its tail.
        const int first = (int) juce::jmax ((juce::int64) 0, (juce::int64) numSamples - size);
        const float start = lastValue;
        const float step = (targetValue - start) / (float) numSamples;

        for (int i = first; i < numSamples; ++i)
        {
            values[(size_t) (writePosition % size)] = start + step * (float) (i + 1);
            ++writePosition;
        }

        lastValue = targetValue;
    }

    std::vector<float> Modifier::ValueBuffer::getOldestFirst() const
    {
        const auto size = values.size();
        std::vector<float> result;
        result.reserve (size);

        for (size_t i = 0; i < size; ++i)
            result.push_back (values[(size_t) ((juce::uint64) (writePosition + (juce::int64) i) % size)]);

        return result;
    }

    //==============================================================================
    void Modifier::stateChanged()
    {
        if (! changeTimer.isTimerRunning())
            changeTimer.startTimer (changeTimerIntervalMs);
    }

    void Modifier::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)  { stateChanged(); }
    void Modifier::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)               { stateChanged(); }
    void Modifier::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)        { stateChanged(); }
    void Modifier::valueTreeChildOrderChanged (juce::ValueTree&, int, int)                { stateChanged(); }
}
