#include "utilities/PredefinedGraphics.h"

namespace quellmark_utilities
{

PredefinedGraphics& PredefinedGraphics::getInstance()
{
    static PredefinedGraphics instance;
    return instance;
}

void PredefinedGraphics::setIconTypeface (juce::Typeface::Ptr newTypeface)
{
    iconTypeface = std::move (newTypeface);
}

juce::Path PredefinedGraphics::getGlyphPath (int codePoint)
{
    juce::Path path;
    auto typeface = getInstance().iconTypeface;

    if (typeface == nullptr || codePoint <= 0)
        return path;

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions (juce::String::charToString (static_cast<juce::juce_wchar> (codePoint)), glyphs, offsets);

    if (glyphs.size() == 1)
        typeface->getOutlineForGlyph (glyphs.getFirst(), path);

    return path;
}

} // namespace quellmark_utilities
