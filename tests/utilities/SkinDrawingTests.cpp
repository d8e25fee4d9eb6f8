#include <gtest/gtest.h>
#include "utilities/SkinDrawing.h"

using namespace quellmark_utilities;

TEST (SkinDrawing, SetHueKeepsShadeAndAlphaOfArgbImagesOnly)
{
    juce::Image argb (juce::Image::ARGB, 3, 1, true);
    argb.setPixelAt (0, 0, juce::Colour::fromHSV (0.0f, 1.0f, 1.0f, 1.0f));    // red
    argb.setPixelAt (1, 0, juce::Colour (0xff808080));                          // grey
    argb.setPixelAt (2, 0, juce::Colour::fromHSV (0.0f, 1.0f, 1.0f, 0.5f));    // half-transparent red

    setHueOfImage (argb, 1.0f / 3.0f);

    auto green = argb.getPixelAt (0, 0);
    EXPECT_NEAR (green.getHue(), 1.0f / 3.0f, 0.01f);
    EXPECT_NEAR (green.getBrightness(), 1.0f, 0.01f);
    EXPECT_EQ (argb.getPixelAt (1, 0), juce::Colour (0xff808080));
    EXPECT_EQ (argb.getPixelAt (2, 0).getAlpha(), juce::Colour::fromHSV (0.0f, 1.0f, 1.0f, 0.5f).getAlpha());
    EXPECT_GT (argb.getPixelAt (2, 0).getGreen(), argb.getPixelAt (2, 0).getRed());

    for (auto format : { juce::Image::RGB, juce::Image::SingleChannel })
    {
        juce::Image other (format, 2, 2, true);
        other.setPixelAt (0, 0, juce::Colours::red);
        const auto before = other.getPixelAt (0, 0);
        setHueOfImage (other, 0.5f);
        EXPECT_EQ (other.getPixelAt (0, 0), before);
    }

    juce::Image invalid;
    setHueOfImage (invalid, 0.5f);
}

TEST (SkinDrawing, LampSitsInTheUpperMiddleAndDimsWhenDisabled)
{
    juce::Component parent;
    juce::ToggleButton button;
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 80, 40);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2060c0));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc04020));

    auto render = [&button]
    {
        juce::Image image (juce::Image::ARGB, 80, 40, true);
        juce::Graphics g (image);
        drawLampButton (g, button, false);
        return image;
    };

    auto lit = render();
    // The lamp covers x 10..70 and y 7.5..22.5 with a black outline at its edge.
    EXPECT_EQ (lit.getPixelAt (5, 15).getAlpha(), 0);
    EXPECT_EQ (lit.getPixelAt (40, 30).getAlpha(), 0);
    EXPECT_EQ (lit.getPixelAt (40, 4).getAlpha(), 0);
    EXPECT_EQ (lit.getPixelAt (11, 15).getAlpha(), 255);
    EXPECT_LT (lit.getPixelAt (40, 7).getBrightness(), 0.3f);

    // Body just inside the left end, below the shine: the button's off colour.
    const auto body = lit.getPixelAt (12, 15);
    EXPECT_GT (body.getBlue(), body.getRed());

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = render().getPixelAt (12, 15);
    EXPECT_GT (on.getRed(), on.getBlue());

    button.setToggleState (false, juce::dontSendNotification);
    parent.setEnabled (false);
    const auto dim = render().getPixelAt (12, 15);
    EXPECT_NEAR (dim.getBrightness(), body.getBrightness() * 0.5f, 0.05f);
}
