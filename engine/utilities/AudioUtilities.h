#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quellmark::engine
{

//==============================================================================
// Levels and the fader law. Every fader, meter and level text in the program uses
// these, so that a position or a number means the same everywhere.
// -100 dB stands for silence; a fader position of 1 is +6 dB.

/** 20·log10 (gain), or -100 for a gain of 0 or below. */
float levelToDecibels (float gain) noexcept;

/** The fader position of a level: exp ((dB - 6) / 20), 0 at or below -100 dB. */
float decibelsToFaderPosition (float dB) noexcept;

/** The level of a fader position: 20·ln (position) + 6, -100 at or below 0. */
float faderPositionToDecibels (float position) noexcept;

/** The linear gain of a fader position, 0 at or below 0. */
float faderPositionToGain (float position) noexcept;

//==============================================================================
/** How pan turns into channel gains. The numbers are stored in settings and edits. */
enum PanLaw : int
{
    PanLawDefault           = -1,  ///< callers resolve this to the configured law first
    PanLawLinear            = 0,
    PanLawSine2_5dBCentre   = 1,
    PanLawSine3dBCentre     = 2,
    PanLawSine4_5dBCentre   = 3,
    PanLawSine6dBCentre     = 4
};

/** The left and right gains of a fader position and a pan from -1 (left) to 1 (right).
    The linear law gives up to twice the gain on one side; the sine laws give the full
    gain on the near side at the extremes and the law's cut at the centre. A law
    outside 1 to 4 (including PanLawDefault) acts as the -3 dB law. */
void getPanLawGains (float faderPosition, float pan, PanLaw, float& leftGain, float& rightGain) noexcept;

/** The names of the pan laws, indexed by law, or by law + 1 when the default entry
    comes first. */
juce::StringArray getPanLawChoices (bool includeDefault);

/** The engine's default pan law: what a pan set to PanLawDefault follows. One value for
    the whole process, linear until the application sets it from the user's "panLaw"
    setting; values below 0 are kept as linear. Read without a lock, so the audio thread
    may ask at any time; set on the message thread. */
PanLaw getDefaultPanLaw() noexcept;
// LATER(QuellmarkApp): start-up sets this from the user setting "panLaw", and the settings page when it changes.
void setDefaultPanLaw (PanLaw) noexcept;

/** The law itself for any law but PanLawDefault, else the engine's default. */
PanLaw resolvePanLaw (PanLaw) noexcept;

//==============================================================================
/** A pan value as shown to users: "Centre", "-0.500 Left", "+0.250 Right". */
juce::String getPanString (float pan);

/** Reads a level typed or shown as text ("+6.0 dB", "-INF"); any text containing
    "INF" is -100, text with no number is 0. */
float dbStringToDb (const juce::String& text);

/** A pitch shift as shown to users: "+1 semitone", "-2 semitones", "+2.50 semitones". */
juce::String describeSemitones (double semitones);

//==============================================================================
// In-place buffer helpers for the audio thread: they allocate nothing.

/** Zeroes samples strictly between -threshold and threshold, and clips the others to
    at most limit in magnitude. */
void clipAndFlushSmallValues (juce::AudioBuffer<float>&, int startSample, int numSamples,
                              float limit, float threshold) noexcept;

/** Adds a tiny constant to every sample of the region so that processing after it
    never meets denormals. A buffer marked clear has the region filled with it. */
void addAntiDenormalNoise (juce::AudioBuffer<float>&, int startSample, int numSamples) noexcept;

/** Turns every sample into a full-scale 32-bit integer stored in place of the float:
    -1 and below give the smallest integer, 1 and above the largest, and the rest
    value × 2147483647 rounded to the nearest (ties to even). */
void convertToInt32InPlace (juce::AudioBuffer<float>&) noexcept;

} // namespace quellmark::engine
