#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quellmark_utilities
{
    /** Reads a tree from the binary form that juce::ValueTree::writeToStream writes,
        for data from outside (files, clipboard, presets).

        juce::ValueTree::readFromStream trusts the counts and lengths it finds: a few
        damaged bytes make it reserve gigabytes or loop for billions of steps. This
        reader checks every count and length against the bytes that are left, refuses
        strings that are not UTF-8 and trees nested deeper than maxDepth, and reads a
        number that is not a number (NaN) as no value, so that such a property is left
        out (turning it into XML text would otherwise convert NaN to an integer).

        Bytes after the tree are ignored, as readFromStream does. Returns an invalid
        tree when the data is damaged or cut short; the reason then goes to the error,
        when one is given.
    */
    juce::ValueTree readValueTreeFromData (const void* data, size_t numBytes, juce::String* error = nullptr);

    /** How deeply trees and arrays may nest in readValueTreeFromData. */
    constexpr int maxValueTreeDepth = 512;
}
