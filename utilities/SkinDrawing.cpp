#include "utilities/SkinDrawing.h"
#include "utilities/SkinShapes.h"

namespace quellmark_utilities
{

void setHueOfImage (juce::Image& image, float hue)
{
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return;

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            // The colour bytes lie blue, green, red in memory; alpha stays untouched.
            auto* pixel = data.getPixelPointer (x, y);
            const auto original = juce::Colour (pixel[2], pixel[1], pixel[0]);
            const auto recoloured = juce::Colour::fromHSV (hue, original.getSaturation(),
                                                           original.getBrightness(), 1.0f);
            pixel[0] = recoloured.getBlue();
            pixel[1] = recoloured.getGreen();
            pixel[2] = recoloured.getRed();
        }
    }
}

void drawLampButton (juce::Graphics& g, juce::Button& button, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    drawLamp (g, button, { w / 8.0f, 3.0f * h / 16.0f, 3.0f * w / 4.0f, 3.0f * h / 8.0f });
}

void drawLamp (juce::Graphics& g, juce::Button& button, juce::Rectangle<float> area)
{
    const auto colourId = button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                  : juce::TextButton::buttonColourId;
    const auto base = findColourForState (button, colourId);
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto thickness = h / 24.0f;
    constexpr float cornerSize = 3.0f;

    g.setGradientFill (juce::ColourGradient (base.brighter (0.18f), x, y,
                                             base.darker (0.15f), x, y + h, false));
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (x + thickness / 2.0f, y + thickness / 2.0f,
                            juce::jmax (0.0f, w - thickness), juce::jmax (0.0f, h - thickness),
                            cornerSize, thickness);

    const auto shine = area.withSizeKeepingCentre (0.75f * w, 0.67f * h);
    g.setGradientFill (juce::ColourGradient (base.brighter (0.4f), x, y,
                                             base.brighter (0.8f), x, y + h, false));
    g.fillRoundedRectangle (shine, shine.getHeight() / 2.0f);
}

} // namespace quellmark_utilities
