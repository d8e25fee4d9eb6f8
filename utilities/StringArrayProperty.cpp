#include "utilities/StringArrayProperty.h"

namespace quellmark_utilities
{

namespace
{
    bool isQuoteCharacter (juce::juce_wchar c)
    {
        return c == '"' || c == '\'';
    }

    juce::String quoted (const juce::String& element)
    {
        auto result = element;

        if (! result.startsWithChar ('"'))
            result = "\"" + result;

        if (! element.endsWithChar ('"'))
            result << '"';

        return result;
    }

    juce::String unquoted (const juce::String& token)
    {
        int start = 0, end = token.length();

        if (end > 0 && isQuoteCharacter (token[0]))
            ++start;

        if (end > start && isQuoteCharacter (token[end - 1]))
            --end;

        return token.substring (start, end);
    }
}

void setStringArrayProperty (juce::ValueTree& tree, const juce::StringArray& elements,
                             const juce::Identifier& property, const juce::String& separator)
{
    if (tree.isValid())
        tree.setProperty (property, elements.joinIntoString (separator), nullptr);
}

juce::StringArray getStringArrayProperty (const juce::ValueTree& tree, const juce::Identifier& property,
                                          const juce::String& separatorCharacters,
                                          const juce::String& quoteCharacters)
{
    return juce::StringArray::fromTokens (tree[property].toString(), separatorCharacters, quoteCharacters);
}

void setQuotedStringArrayProperty (juce::ValueTree& tree, const juce::StringArray& elements,
                                   const juce::Identifier& property, const juce::String& separator)
{
    juce::StringArray quotedElements;

    for (auto& e : elements)
        quotedElements.add (quoted (e));

    setStringArrayProperty (tree, quotedElements, property, separator);
}

juce::StringArray getQuotedStringArrayProperty (const juce::ValueTree& tree, const juce::Identifier& property,
                                                const juce::String& separatorCharacters)
{
    auto tokens = getStringArrayProperty (tree, property, separatorCharacters, "\"");

    for (auto& t : tokens)
        t = unquoted (t);

    return tokens;
}

} // namespace quellmark_utilities
