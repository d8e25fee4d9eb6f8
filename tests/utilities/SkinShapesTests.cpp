#include <gtest/gtest.h>
#include "utilities/SkinShapes.h"

using namespace quellmark_utilities;

namespace
{
    juce::Image renderGrid (int vertical, int horizontal, float thickness)
    {
        juce::Image image (juce::Image::ARGB, 41, 41, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        drawGrid (g, { 0.5f, 0.5f, 40.0f, 40.0f }, vertical, horizontal, thickness);
        return image;
    }

    int countLitColumnsOnRow (const juce::Image& image, int y)
    {
        int count = 0;
        bool wasLit = false;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            const bool lit = image.getPixelAt (x, y).getAlpha() > 100;
            count += (lit && ! wasLit) ? 1 : 0;
            wasLit = lit;
        }

        return count;
    }

    float distanceToLine (juce::Line<float> line, juce::Point<float> p)
    {
        const auto d = line.getEnd() - line.getStart();
        return std::abs (d.x * (line.getStartY() - p.y) - d.y * (line.getStartX() - p.x)) / d.getDistanceFromOrigin();
    }
}

TEST (SkinShapes, ColourFollowsTheEnabledStateAndStaysInRange)
{
    juce::Component parent, child;
    parent.addAndMakeVisible (child);
    const auto colour = juce::Colour::fromHSV (0.3f, 0.6f, 0.8f, 0.5f);

    auto normal = getColourForState (colour, child);
    EXPECT_NEAR (normal.getBrightness(), 0.8f, 0.01f);
    EXPECT_NEAR (normal.getHue(), 0.3f, 0.01f);
    EXPECT_EQ (normal.getAlpha(), colour.getAlpha());

    parent.setEnabled (false);
    auto disabled = getColourForState (colour, child);
    EXPECT_NEAR (disabled.getBrightness(), 0.4f, 0.01f);
    EXPECT_NEAR (disabled.getSaturation(), 0.6f, 0.02f);
    EXPECT_EQ (disabled.getAlpha(), colour.getAlpha());

    parent.setEnabled (true);
    child.setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    EXPECT_EQ (findColourForState (child, juce::TextButton::buttonColourId), juce::Colours::white);

    child.setEnabled (false);
    EXPECT_NEAR (findColourForState (child, juce::TextButton::buttonColourId).getBrightness(), 0.5f, 0.01f);
}

TEST (SkinShapes, FontPropertyOverridesTheDefaultFont)
{
    juce::Component editor, child;
    editor.addAndMakeVisible (child);

    EXPECT_FLOAT_EQ (getFontForComponent (child, 15.0f).getHeight(), 15.0f);

    child.getProperties().set ("font", "Serif; 21.0 Bold");
    auto described = getFontForComponent (child, 15.0f);
    EXPECT_FLOAT_EQ (described.getHeight(), 21.0f);
    EXPECT_TRUE (described.isBold());

    // A bare height needs a look-and-feel, which only a plugin editor supplies.
    child.getProperties().set ("font", 18.0);
    editor.getProperties().set ("pluginEditor", true);
    EXPECT_FLOAT_EQ (getFontForComponent (child, 15.0f).getHeight(), 18.0f);

    child.getProperties().remove ("font");
    EXPECT_FLOAT_EQ (getFontForComponent (child, 12.0f).getHeight(), 12.0f);
}

TEST (SkinShapes, GridDrawsBorderAndDivisionLines)
{
    struct Case { int vertical, horizontal, expectedColumns, expectedRows; };

    for (auto c : { Case { 0, 0, 2, 2 }, Case { 3, 0, 5, 2 }, Case { 1, 2, 3, 4 } })
    {
        auto image = renderGrid (c.vertical, c.horizontal, 1.0f);
        EXPECT_EQ (countLitColumnsOnRow (image, 5), c.expectedColumns) << c.vertical;

        int rows = 0;
        bool wasLit = false;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            const bool lit = image.getPixelAt (5, y).getAlpha() > 100;
            rows += (lit && ! wasLit) ? 1 : 0;
            wasLit = lit;
        }

        EXPECT_EQ (rows, c.expectedRows) << c.horizontal;
    }

    auto nothing = renderGrid (3, 3, 0.0f);
    EXPECT_EQ (countLitColumnsOnRow (nothing, 5), 0);
}

TEST (SkinShapes, TangentPointsFromAPoint)
{
    juce::Point<float> t1, t2;

    EXPECT_FALSE (getTangentPointsFromPoint ({ 0, 0 }, 10.0f, { 3, 4 }, t1, t2));

    ASSERT_TRUE (getTangentPointsFromPoint ({ 0, 0 }, 10.0f, { 10, 0 }, t1, t2));
    EXPECT_NEAR (t1.getDistanceFrom ({ 10, 0 }), 0.0f, 1.0e-3f);
    EXPECT_NEAR (t2.getDistanceFrom ({ 10, 0 }), 0.0f, 1.0e-3f);

    ASSERT_TRUE (getTangentPointsFromPoint ({ 0, 0 }, 5.0f, { 20, 10 }, t1, t2));

    for (auto t : { t1, t2 })
    {
        EXPECT_NEAR (t.getDistanceFromOrigin(), 5.0f, 1.0e-3f);
        // The radius to a tangent point is square to the line from p.
        EXPECT_NEAR (t.getDotProduct (juce::Point<float> (20, 10) - t), 0.0f, 1.0e-2f);
    }

    EXPECT_GT (t1.getDistanceFrom (t2), 1.0f);
}

TEST (SkinShapes, TangentLinesTouchBothCircles)
{
    struct Case { juce::Point<float> c1; float r1; juce::Point<float> c2; float r2; };

    for (auto c : { Case { { 0, 0 }, 5, { 40, 10 }, 12 }, Case { { 40, 10 }, 12, { 0, 0 }, 5 },
                    Case { { 0, 0 }, 8, { 50, 0 }, 8 } })
    {
        juce::Line<float> lines[4];
        ASSERT_EQ (getOuterTangents (c.c1, c.r1, c.c2, c.r2, lines[0], lines[1]), 2);
        ASSERT_EQ (getInnerTangents (c.c1, c.r1, c.c2, c.r2, lines[2], lines[3]), 2);

        for (int i = 0; i < 4; ++i)
        {
            const auto& l = lines[i];
            EXPECT_NEAR (distanceToLine (l, c.c1), c.r1, 1.0e-2f);
            EXPECT_NEAR (distanceToLine (l, c.c2), c.r2, 1.0e-2f);

            // Outer lines run from the first circle to the second, inner ones back.
            const auto outer = i < 2;
            EXPECT_NEAR (l.getStart().getDistanceFrom (outer ? c.c1 : c.c2), outer ? c.r1 : c.r2, 1.0e-2f);
            EXPECT_NEAR (l.getEnd().getDistanceFrom (outer ? c.c2 : c.c1), outer ? c.r2 : c.r1, 1.0e-2f);
        }

        // The two lines of a pair lie on opposite sides.
        EXPECT_GT (lines[0].getStart().getDistanceFrom (lines[1].getStart()), 1.0f);
        EXPECT_GT (lines[2].getStart().getDistanceFrom (lines[3].getStart()), 1.0f);
    }

    juce::Line<float> a, b;
    EXPECT_EQ (getInnerTangents ({ 0, 0 }, 5, { 8, 0 }, 5, a, b), 0);
}

TEST (SkinShapes, BeltWrapsBothCirclesUnlessOneContainsTheOther)
{
    auto belt = createBeltPath ({ 20, 20 }, 10.0f, { 80, 30 }, 15.0f);
    ASSERT_FALSE (belt.isEmpty());

    for (auto inside : { juce::Point<float> (20, 20), juce::Point<float> (80, 30), juce::Point<float> (50, 25) })
        EXPECT_TRUE (belt.contains (inside)) << inside.toString();

    EXPECT_FALSE (belt.contains ({ 50, 5 }));
    EXPECT_NEAR (belt.getBounds().getX(), 10.0f, 0.5f);
    EXPECT_NEAR (belt.getBounds().getRight(), 95.0f, 0.5f);

    EXPECT_TRUE (createBeltPath ({ 0, 0 }, 30.0f, { 5, 0 }, 5.0f).isEmpty());
}
