#include "utilities/XmlParsing.h"

#include <cstring>
#include <limits>

namespace quellmark_utilities
{
    juce::int64 findInvalidUTF8 (const void* data, size_t numBytes) noexcept
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        size_t i = 0;

        while (i < numBytes)
        {
            const auto lead = bytes[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t length = 0;
            juce::uint32 lowest = 0, codePoint = 0;

            if ((lead & 0xe0) == 0xc0)         { length = 2; lowest = 0x80;    codePoint = lead & 0x1fu; }
            else if ((lead & 0xf0) == 0xe0)    { length = 3; lowest = 0x800;   codePoint = lead & 0x0fu; }
            else if ((lead & 0xf8) == 0xf0)    { length = 4; lowest = 0x10000; codePoint = lead & 0x07u; }
            else                               return (juce::int64) i;

            if (numBytes - i < length)
                return (juce::int64) i;

            for (size_t j = 1; j < length; ++j)
            {
                const auto next = bytes[i + j];

                if ((next & 0xc0) != 0x80)
                    return (juce::int64) i;

                codePoint = (codePoint << 6) | (next & 0x3fu);
            }

            if (codePoint < lowest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return (juce::int64) i;

            i += length;
        }

        return -1;
    }

    namespace
    {
        /** JUCE's parser loops for ever on a processing instruction followed by text inside
            an element (found by fuzzing), so text with "<?" after the start of its first
            element is refused. Files we read never hold one there. */
        bool hasInstructionInsideElements (const juce::String& text)
        {
            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            {
                if (*p == '<' && (juce::CharacterFunctions::isLetter (p[1]) || p[1] == '_' || p[1] == ':'))
                    return p.indexOf (juce::CharPointer_ASCII ("<?")) >= 0;
            }

            return false;
        }

        std::unique_ptr<juce::XmlElement> parseCheckedText (const juce::String& text, juce::String* error)
        {
            if (hasInstructionInsideElements (text))
            {
                if (error != nullptr)
                    *error = "The text holds a processing instruction (\"<?\") inside its elements";

                return {};
            }

            juce::XmlDocument document (text);
            auto xml = document.getDocumentElement();

            if (xml == nullptr && error != nullptr)
                *error = document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                                   : juce::String ("No XML element found");

            return xml;
        }

        juce::String describeInvalidUTF8 (juce::int64 offset)
        {
            return "The text is not valid UTF-8 (damaged bytes at offset " + juce::String (offset) + ")";
        }
    }

    std::unique_ptr<juce::XmlElement> parseXmlData (const void* data, size_t numBytes, juce::String* error)
    {
        const auto* bytes = static_cast<const char*> (data);

        if (bytes == nullptr || numBytes == 0)
        {
            if (error != nullptr)
                *error = "The text is empty";

            return {};
        }

        if (numBytes >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                               || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        {
            if (numBytes > (size_t) std::numeric_limits<int>::max())
            {
                if (error != nullptr)
                    *error = "The text is too large";

                return {};
            }

            return parseCheckedText (juce::String::createStringFromData (bytes, (int) numBytes), error);
        }

        size_t start = 0;

        if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
            start = 3;

        const auto invalidAt = findInvalidUTF8 (bytes + start, numBytes - start);

        if (invalidAt >= 0)
        {
            if (error != nullptr)
                *error = describeInvalidUTF8 (invalidAt + (juce::int64) start);

            return {};
        }

        return parseCheckedText (juce::String (juce::CharPointer_UTF8 (bytes + start),
                                               juce::CharPointer_UTF8 (bytes + numBytes)),
                                 error);
    }

    std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String* error)
    {
        // The raw bytes, not getNumBytesAsUTF8(), which counts what decoding them would give.
        const auto* raw = text.toRawUTF8();
        const auto invalidAt = findInvalidUTF8 (raw, std::strlen (raw));

        if (invalidAt >= 0)
        {
            if (error != nullptr)
                *error = describeInvalidUTF8 (invalidAt);

            return {};
        }

        return parseCheckedText (text, error);
    }

    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::String* error)
    {
        juce::MemoryBlock data;

        if (! file.loadFileAsData (data))
        {
            if (error != nullptr)
                *error = "The file could not be read";

            return {};
        }

        return parseXmlData (data.getData(), data.getSize(), error);
    }
}
