#include "utilities/SkinShapes.h"

#include <cmath>

namespace quellmark_utilities
{

juce::Colour getColourForState (juce::Colour colour, juce::Component& component)
{
    float factor = 1.0f;

    if (! component.isEnabled())
        factor = 0.5f;
    else if (component.isMouseButtonDown (false))
        factor = 1.2f;
    else if (component.isMouseOver (false))
        factor = 1.1f;

    return juce::Colour::fromHSV (colour.getHue(), colour.getSaturation(),
                                  juce::jmin (colour.getBrightness() * factor, 1.0f),
                                  colour.getFloatAlpha());
}

juce::Colour findColourForState (juce::Component& component, int colourId)
{
    // Component::findColour looks at the component's own setting, then at its
    // effective look-and-feel (its own, an ancestor's or the default one).
    return getColourForState (component.findColour (colourId), component);
}

//==============================================================================
static juce::Font createFontFromLookAndFeel (juce::LookAndFeel& lookAndFeel, float height)
{
    return juce::Font (lookAndFeel.getTypefaceForFont (juce::Font())).withHeight (height);
}

juce::Font getFontForComponent (juce::Component& component, float height)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (c->getProperties().contains ("pluginEditor"))
        {
            auto& lookAndFeel = c->getLookAndFeel();
            return applyFontProperty (component, createFontFromLookAndFeel (lookAndFeel, height), &lookAndFeel);
        }
    }

    return applyFontProperty (component, juce::Font (height), nullptr);
}

juce::Font applyFontProperty (juce::Component& component, juce::Font font, juce::LookAndFeel* lookAndFeel)
{
    auto& properties = component.getProperties();

    if (! properties.contains ("font"))
        return font;

    const auto& value = properties["font"];
    const auto height = static_cast<double> (value);

    if (height > 0.0 && lookAndFeel != nullptr)
        return createFontFromLookAndFeel (*lookAndFeel, static_cast<float> (height));

    return juce::Font::fromString (value.toString());
}

//==============================================================================
void drawGrid (juce::Graphics& g, juce::Rectangle<float> area,
               int verticalDivisions, int horizontalDivisions, float lineThickness)
{
    const auto t = lineThickness;
    juce::RectangleList<float> lines;

    auto addLine = [&lines] (juce::Rectangle<float> r)
    {
        if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
            lines.add (r);
    };

    for (int i = 0; i <= verticalDivisions + 1; ++i)
    {
        const auto x = area.getX() + area.getWidth() * (float) i / (float) (verticalDivisions + 1);
        addLine ({ x - t / 2.0f, area.getY() - t / 2.0f, t, area.getHeight() + t });
    }

    for (int j = 0; j <= horizontalDivisions + 1; ++j)
    {
        const auto y = area.getY() + area.getHeight() * (float) j / (float) (horizontalDivisions + 1);
        addLine ({ area.getX() - t / 2.0f, y - t / 2.0f, area.getWidth() + t, t });
    }

    g.fillRectList (lines);
}

//==============================================================================
bool getTangentPointsFromPoint (juce::Point<float> centre, float radius, juce::Point<float> p,
                                juce::Point<float>& t1, juce::Point<float>& t2)
{
    const auto d = centre.getDistanceFrom (p);
    const auto r2 = radius * radius;

    if (r2 > d * d)
        return false;

    // The tangent points lie where the circle meets the circle around p through them.
    const auto f = std::sqrt (juce::jmax (0.0f, d * d - r2));

    if (d > f + radius || d < std::abs (radius - f) || (d == 0.0f && f == radius))
        return false;

    const auto a = (r2 - f * f + d * d) / (2.0f * d);
    const auto k = std::sqrt (juce::jmax (0.0f, r2 - a * a));
    const auto u = (p - centre) / d;
    const juce::Point<float> n (-u.y, u.x);
    const auto base = centre + u * a;

    t1 = base - n * k;
    t2 = base + n * k;
    return true;
}

using TangentFunction = int (*) (juce::Point<float>, float, juce::Point<float>, float, juce::Line<float>&, juce::Line<float>&);

/** The tangents computed with the circles exchanged, with the start and end of each
    line exchanged too. */
static int computeSwapped (TangentFunction function, juce::Point<float> c1, float r1, juce::Point<float> c2, float r2,
                           juce::Line<float>& l1, juce::Line<float>& l2)
{
    const auto n = function (c2, r2, c1, r1, l1, l2);
    l1 = { l1.getEnd(), l1.getStart() };
    l2 = { l2.getEnd(), l2.getStart() };
    return n;
}

static juce::Line<float> offsetLine (juce::Point<float> start, juce::Point<float> end, float distance, bool clockwise)
{
    const auto delta = end - start;
    const auto length = delta.getDistanceFromOrigin();

    if (length <= 0.0f)
        return { start, end };

    const auto shift = (clockwise ? juce::Point<float> (delta.y, -delta.x)
                                  : juce::Point<float> (-delta.y, delta.x)) * (distance / length);
    return { start + shift, end + shift };
}

int getOuterTangents (juce::Point<float> c1, float r1, juce::Point<float> c2, float r2,
                      juce::Line<float>& l1, juce::Line<float>& l2)
{
    if (r1 > r2)
        return computeSwapped (getOuterTangents, c1, r1, c2, r2, l1, l2);

    juce::Point<float> t1, t2;

    if (! getTangentPointsFromPoint (c2, r2 - r1, c1, t1, t2))
        return 0;

    l1 = offsetLine (c1, t1, r1, false);
    l2 = offsetLine (c1, t2, r1, true);
    return 2;
}

int getInnerTangents (juce::Point<float> c1, float r1, juce::Point<float> c2, float r2,
                      juce::Line<float>& l1, juce::Line<float>& l2)
{
    if (r1 > r2)
        return computeSwapped (getInnerTangents, c1, r1, c2, r2, l1, l2);

    if (c1.getDistanceFrom (c2) <= r1 + r2)
        return 0;

    juce::Point<float> t1, t2;

    if (! getTangentPointsFromPoint (c1, r1 + r2, c2, t1, t2))
        return 0;

    l1 = offsetLine (c2, t1, r2, true);
    l2 = offsetLine (c2, t2, r2, false);
    return 2;
}

juce::Path createBeltPath (juce::Point<float> c1, float r1, juce::Point<float> c2, float r2)
{
    juce::Path path;
    juce::Line<float> l1, l2;

    if (getOuterTangents (c1, r1, c2, r2, l1, l2) == 0)
        return path;

    constexpr auto pi = juce::MathConstants<float>::pi;
    auto a1 = l1.getAngle();
    const auto a2 = l2.getAngle();

    if (a1 < a2)
        a1 += 2.0f * pi;

    path.addCentredArc (c1.x, c1.y, r1, r1, 0.0f, a1 - 1.5f * pi, a2 - 0.5f * pi, true);
    path.addCentredArc (c2.x, c2.y, r2, r2, 0.0f, a2 - 0.5f * pi, a1 + 0.5f * pi, false);
    path.closeSubPath();
    return path;
}

} // namespace quellmark_utilities
