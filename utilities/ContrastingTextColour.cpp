#include "utilities/ContrastingTextColour.h"

#include <cmath>

namespace quellmark_utilities
{

juce::Colour getContrastingTextColour (juce::Colour background, float alpha)
{
    const auto r = background.getFloatRed(), g = background.getFloatGreen(), b = background.getFloatBlue();
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);

    return (brightness >= 0.6f ? juce::Colours::black : juce::Colours::white).withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}

} // namespace quellmark_utilities
