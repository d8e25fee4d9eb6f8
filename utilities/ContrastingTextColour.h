#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quellmark_utilities
{

/** Black or white, whichever reads better on the background (black when its perceived
    brightness sqrt (0.241 r^2 + 0.691 g^2 + 0.068 b^2) is at least 0.6), with the alpha. */
juce::Colour getContrastingTextColour (juce::Colour background, float alpha);

} // namespace quellmark_utilities
