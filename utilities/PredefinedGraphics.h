#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quellmark_utilities
{

/** The application's shared icons: outlines of the glyphs of its icon typeface.
    One object per process, made on first use. */
class PredefinedGraphics
{
public:
    PredefinedGraphics() = default;

    static PredefinedGraphics& getInstance();

    /** The outline of the glyph for the code point, or an empty path when the icon
        typeface has none (or no icon typeface has been given). */
    static juce::Path getGlyphPath (int codePoint);

    /** The typeface the icons come from. */
    void setIconTypeface (juce::Typeface::Ptr);

private:
    juce::Typeface::Ptr iconTypeface;

    JUCE_DECLARE_NON_COPYABLE (PredefinedGraphics)
};

} // namespace quellmark_utilities
