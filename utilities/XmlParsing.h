#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quellmark_utilities
{
    /** The offset of the first byte that breaks UTF-8 (RFC 3629: no overlong forms, no
        surrogates, nothing above U+10FFFF, no sequence cut short by the end), or -1 when
        all the bytes are well-formed UTF-8. Zero bytes are characters like any other.
    */
    juce::int64 findInvalidUTF8 (const void* data, size_t numBytes) noexcept;

    /** Parses XML held in memory, as read from a file or a chunk of one.

        JUCE's parser trusts the byte sequences it walks: bytes that are not UTF-8 can
        make it step past the end of its buffer. So text is checked before it reaches the
        parser: UTF-8 (with or without a byte-order mark) must be valid; text that starts
        with a UTF-16 byte-order mark is converted first, which always gives valid text.

        Returns null when the data is not valid text or not XML; the reason then goes to
        the error, when one is given.
    */
    std::unique_ptr<juce::XmlElement> parseXmlData (const void* data, size_t numBytes,
                                                    juce::String* error = nullptr);

    /** Parses XML text from a string (a string made from outside bytes may hold bytes that
        are not UTF-8; they are refused like parseXmlData's). */
    std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String* error = nullptr);

    /** Reads the whole file and parses it with parseXmlData. */
    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::String* error = nullptr);
}
