#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quellmark_utilities
{

/** Recolours an ARGB image to one hue (0 to 1), keeping each pixel's saturation,
    brightness and alpha. Images of other formats are left alone. */
void setHueOfImage (juce::Image& image, float hue);

/** Draws a toggle button as a lit lamp in the middle of its bounds. */
void drawLampButton (juce::Graphics& g, juce::Button& button, bool shouldDrawAsHighlighted);

/** Draws the lamp of a toggle button into the area: a shaded rounded body in the
    button's on or off colour (adjusted for its state), a black outline and a shine. */
void drawLamp (juce::Graphics& g, juce::Button& button, juce::Rectangle<float> area);

} // namespace quellmark_utilities
