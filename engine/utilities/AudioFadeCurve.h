#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

namespace quellmark::engine
{

/** The shapes of clip fades and crossfades. The numbers are stored in edits. */
struct AudioFadeCurve
{
    enum Type
    {
        linear  = 1,
        convex  = 2,
        concave = 3,
        sCurve  = 4
    };

    /** The gain of a shape at a position from 0 to 1; 0 for an unknown shape. */
    static float alphaToGain (float alpha, Type type) noexcept;

    /** The shape's name as shown to users ("Linear", "Convex", "Concave", "S-Curve"),
        translated; empty for an unknown shape. */
    static juce::String getName (Type type);
};

/** Multiplies a region of every channel by a fade that runs from startAlpha towards
    endAlpha along the given shape. A buffer marked clear or an unknown shape is left
    alone. Safe on the audio thread: it allocates nothing. */
void applyFadeCurve (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                     AudioFadeCurve::Type type, float startAlpha, float endAlpha);

/** Fills the area under a fade shape between (x1, y2) and (x2, y1), using the current
    colour at 30% opacity. Only the part near the visible rectangle is sampled. */
void drawFadeCurve (juce::Graphics& g, AudioFadeCurve::Type type,
                    float x1, float x2, float y1, float y2,
                    juce::Rectangle<int> visibleArea);

} // namespace quellmark::engine
