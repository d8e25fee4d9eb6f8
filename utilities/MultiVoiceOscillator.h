#pragma once

#include "utilities/Oscillator.h"
#include <array>

namespace quellmark_utilities
{

/** Up to eight detuned, stereo-spread voices, each a pair of oscillators.

    Even-numbered oscillators play into the left channel and odd ones into the right.
    The owner sets the voices, detune, spread, level, note and pan, and every
    oscillator's wave, pulse width and sample rate, before each block.
*/
class MultiVoiceOscillator
{
public:
    static constexpr int maxVoices = 8;
    static constexpr int numOscillators = maxVoices * 2;

    MultiVoiceOscillator() = default;

    Oscillator& getOscillator (int index) noexcept      { return oscillators[(size_t) index]; }

    /** Clamped to 1 .. maxVoices. */
    void setVoices (int numVoices) noexcept             { voices = juce::jlimit (1, maxVoices, numVoices); }
    /** The whole spread of the voices' notes, in semitones. */
    void setDetune (float semitones) noexcept           { detune = semitones; }
    /** How far neighbouring voices lean to opposite sides, 0 to 1. */
    void setSpread (float newSpread) noexcept           { spread = newSpread; }
    void setLevel (float newLevel) noexcept             { level = newLevel; }
    void setNote (float newNote) noexcept               { note = newNote; }
    /** -1 (left) to 1 (right); only used with one voice. */
    void setPan (float newPan) noexcept                 { pan = newPan; }

    /** Adds the voices into the first two channels of a stereo buffer. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples);

private:
    std::array<Oscillator, numOscillators> oscillators;
    int voices = 1;
    float detune = 0.0f;
    float spread = 0.0f;
    float level = 1.0f;
    float note = 69.0f;
    float pan = 0.0f;
};

} // namespace quellmark_utilities
