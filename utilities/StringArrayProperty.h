#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark_utilities
{

/** Stores a list of strings in one tree property as the elements joined by the
    separator, without undo. Elements must not contain the separator: use
    setQuotedStringArrayProperty() for those. An invalid tree is left alone.
*/
void setStringArrayProperty (juce::ValueTree& tree, const juce::StringArray& elements,
                             const juce::Identifier& property, const juce::String& separator);

/** Splits a property's text at any of the separator characters, except between
    quote characters, which stay in the elements. A missing property gives no elements.
*/
juce::StringArray getStringArrayProperty (const juce::ValueTree& tree, const juce::Identifier& property,
                                          const juce::String& separatorCharacters,
                                          const juce::String& quoteCharacters);

/** Like setStringArrayProperty(), but wraps every element in double quotes (unless it
    already starts or ends with one) so that elements may contain the separator.
*/
void setQuotedStringArrayProperty (juce::ValueTree& tree, const juce::StringArray& elements,
                                   const juce::Identifier& property, const juce::String& separator);

/** Reads a property written by setQuotedStringArrayProperty(): splits it outside double
    quotes and removes one leading and one trailing quote character from each element.
*/
juce::StringArray getQuotedStringArrayProperty (const juce::ValueTree& tree, const juce::Identifier& property,
                                                const juce::String& separatorCharacters);

} // namespace quellmark_utilities
