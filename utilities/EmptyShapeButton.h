#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quellmark_utilities
{

/** A shape button without a name; the owner sets its normal, mouse-over and pressed
    colours (setColours) and its click function. */
class EmptyShapeButton  : public juce::ShapeButton
{
public:
    explicit EmptyShapeButton (const juce::Path& buttonShape)
        : juce::ShapeButton ({}, juce::Colours::transparentBlack, juce::Colours::transparentBlack, juce::Colours::transparentBlack)
    {
        setShape (buttonShape, false, true, false);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmptyShapeButton)
};

} // namespace quellmark_utilities
