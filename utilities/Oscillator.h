#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "utilities/BandlimitedWaveLookupTables.h"
#include <random>

namespace quellmark_utilities
{

/** A band-limited oscillator that adds its wave into a buffer.

    It plays nothing until setSampleRate() has given it the shared tables for a rate.
    Phase and noise state carry over from one block to the next.
*/
class Oscillator
{
public:
    enum Waves
    {
        none = 0,
        sine,
        square,
        saw,
        triangle,
        noise
    };

    Oscillator() = default;

    /** Takes the shared tables for this rate, releasing the previous ones. */
    void setSampleRate (double newSampleRate);

    /** One of Waves; any other value plays nothing. */
    void setWave (int newWave) noexcept             { wave = newWave; }
    void setGain (float newGain) noexcept           { gain = newGain; }
    /** A fractional MIDI note number. */
    void setNote (float newNote) noexcept           { note = newNote; }
    /** The square's pulse width, from 0 to 1. */
    void setPulseWidth (float newWidth) noexcept    { pulseWidth = newWidth; }

    int getWave() const noexcept                    { return wave; }
    float getGain() const noexcept                  { return gain; }
    float getNote() const noexcept                  { return note; }
    float getPulseWidth() const noexcept            { return pulseWidth; }
    double getSampleRate() const noexcept           { return sampleRate; }
    const BandlimitedWaveLookupTables* getTables() const noexcept   { return tables.get(); }

    /** Adds the wave to every channel of the buffer over its first numSamples samples. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples);

private:
    float getNextValue (float phaseIncrement) noexcept;

    int wave = sine;
    float phase = 0.0f;
    float gain = 1.0f;
    float note = 69.0f;
    float pulseWidth = 0.5f;
    double sampleRate = 44100.0;
    BandlimitedWaveLookupTables::Ptr tables;
    std::mt19937 noiseGenerator;
    std::normal_distribution<float> noiseDistribution { 0.0f, 0.1f };
};

} // namespace quellmark_utilities
