#include "utilities/MultiVoiceOscillator.h"

namespace quellmark_utilities
{

void MultiVoiceOscillator::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    jassert (buffer.getNumChannels() >= 2);

    if (buffer.getNumChannels() < 2)
        return;

    auto channels = buffer.getArrayOfWritePointers();

    auto renderOscillator = [&] (int index)
    {
        // A view of one channel; it refers to the buffer's data and allocates nothing.
        juce::AudioBuffer<float> channelView (channels + (index % 2), 1, numSamples);
        oscillators[(size_t) index].process (channelView, numSamples);
    };

    if (voices <= 1)
    {
        oscillators[0].setNote (note);
        oscillators[1].setNote (note);
        oscillators[0].setGain (level * (1.0f - pan));
        oscillators[1].setGain (level * (1.0f + pan));

        renderOscillator (0);
        renderOscillator (1);
        return;
    }

    for (int i = 0; i < voices * 2; ++i)
    {
        const auto voice = i / 2;
        const auto lean = juce::jlimit (-1.0f, 1.0f, voice % 2 == 0 ? spread : -spread);
        const auto sideGain = (i % 2 == 0) ? (1.0f - lean) : (1.0f + lean);

        auto& oscillator = oscillators[(size_t) i];
        oscillator.setGain (sideGain * level / (float) voices);
        oscillator.setNote (note - detune / 2.0f + (float) voice * detune / (float) (voices - 1));

        renderOscillator (i);
    }
}

} // namespace quellmark_utilities
