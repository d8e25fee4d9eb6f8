#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quellmark_utilities
{

//==============================================================================
/** The colour with its brightness scaled for the component's state: x0.5 when the
    component (or an ancestor) is disabled, x1.2 while a mouse button is held down
    over it, x1.1 while the mouse is over it; never brighter than full brightness. */
juce::Colour getColourForState (juce::Colour colour, juce::Component& component);

/** The component's colour for the id (its own, else its look-and-feel's), adjusted
    with getColourForState. */
juce::Colour findColourForState (juce::Component& component, int colourId);

//==============================================================================
/** The font a skinned component should use: inside a component marked with the
    "pluginEditor" property the typeface of that editor's look-and-feel, else a plain
    font; either way adjusted by the component's own "font" property. */
juce::Font getFontForComponent (juce::Component& component, float height);

/** Applies the component's "font" property: a number above 0 (with a look-and-feel)
    is a height for the look-and-feel's typeface; any other value is a font
    description. Without the property the font is returned unchanged. */
juce::Font applyFontProperty (juce::Component& component, juce::Font font, juce::LookAndFeel* lookAndFeel);

//==============================================================================
/** Fills a grid of lines over the area in the current colour, border lines included:
    verticalDivisions + 2 vertical lines and horizontalDivisions + 2 horizontal ones. */
void drawGrid (juce::Graphics& g, juce::Rectangle<float> area,
               int verticalDivisions, int horizontalDivisions, float lineThickness);

//==============================================================================
/** The points where the tangents from p touch the circle. False when p lies inside
    the circle; a point on the circle gives itself twice. */
bool getTangentPointsFromPoint (juce::Point<float> centre, float radius, juce::Point<float> p,
                                juce::Point<float>& t1, juce::Point<float>& t2);

/** The two tangent lines that touch both circles on the same side (from the first
    circle to the second). Returns the number of lines found: 0 or 2. */
int getOuterTangents (juce::Point<float> c1, float r1, juce::Point<float> c2, float r2,
                      juce::Line<float>& l1, juce::Line<float>& l2);

/** The two tangent lines that cross between the circles. Returns 0 when the circles
    touch or overlap, else 2. */
int getInnerTangents (juce::Point<float> c1, float r1, juce::Point<float> c2, float r2,
                      juce::Line<float>& l1, juce::Line<float>& l2);

/** The closed outline of a belt stretched around both circles; empty when the circles
    have no outer tangents (one contains the other). */
juce::Path createBeltPath (juce::Point<float> c1, float r1, juce::Point<float> c2, float r2);

} // namespace quellmark_utilities
