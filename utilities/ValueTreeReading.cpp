#include "utilities/ValueTreeReading.h"
#include "utilities/XmlParsing.h"

#include <cmath>
#include <cstring>

namespace quellmark_utilities
{
    namespace
    {
        // The type markers of juce::var's binary form.
        enum VarMarker : juce::uint8
        {
            markerInt = 1,
            markerBoolTrue = 2,
            markerBoolFalse = 3,
            markerDouble = 4,
            markerString = 5,
            markerInt64 = 6,
            markerArray = 7,
            markerBinary = 8
        };

        /** Walks the bytes of one tree; the first failure stops everything and is kept. */
        class BinaryTreeReader
        {
        public:
            BinaryTreeReader (const void* d, size_t n)
                : data (static_cast<const juce::uint8*> (d)), size (d != nullptr ? n : 0) {}

            juce::ValueTree readTree (int depth)
            {
                if (depth > maxValueTreeDepth)
                    return failTree ("The tree is nested too deeply");

                juce::String type;

                if (! readString (type))
                    return {};

                if (type.isEmpty())
                    return failTree ("A node has no type");

                juce::ValueTree tree { juce::Identifier (type) };
                juce::int64 numProperties = 0;

                // Each property takes at least three bytes: a name, its terminating zero and a value.
                if (! readCount (numProperties, 3))
                    return {};

                for (juce::int64 i = 0; i < numProperties; ++i)
                {
                    juce::String name;
                    juce::var value;

                    if (! readString (name))
                        return {};

                    if (name.isEmpty())
                        return failTree ("A property has no name");

                    if (! readVar (value, depth))
                        return {};

                    if (! value.isVoid())
                        tree.setProperty (juce::Identifier (name), value, nullptr);
                }

                juce::int64 numChildren = 0;

                // Each child takes at least four bytes: a type, its zero and two counts.
                if (! readCount (numChildren, 4))
                    return {};

                for (juce::int64 i = 0; i < numChildren; ++i)
                {
                    auto child = readTree (depth + 1);

                    if (! child.isValid())
                        return {};

                    tree.appendChild (child, nullptr);
                }

                return tree;
            }

            juce::String error;

        private:
            const juce::uint8* data;
            size_t size, position = 0;

            size_t remaining() const noexcept   { return size - position; }

            bool fail (const juce::String& why)
            {
                if (error.isEmpty())
                    error = why;

                position = size;
                return false;
            }

            juce::ValueTree failTree (const juce::String& why)
            {
                fail (why);
                return {};
            }

            bool failTruncated()                { return fail ("The data ends in the middle of the tree"); }

            bool readBytes (void* dest, size_t numBytes)
            {
                if (remaining() < numBytes)
                    return failTruncated();

                std::memcpy (dest, data + position, numBytes);
                position += numBytes;
                return true;
            }

            bool readByte (juce::uint8& b)      { return readBytes (&b, 1); }

            template <typename Integral>
            bool readLittleEndian (Integral& result)
            {
                juce::uint8 bytes[sizeof (Integral)];

                if (! readBytes (bytes, sizeof (bytes)))
                    return false;

                juce::uint64 value = 0;

                for (size_t i = sizeof (bytes); i > 0; --i)
                    value = (value << 8) | bytes[i - 1];

                result = (Integral) value;
                return true;
            }

            // juce::OutputStream::writeCompressedInt: a byte giving the number of bytes
            // that follow (1 to 4) with the sign in its top bit, then the magnitude.
            bool readCompressedInt (juce::int64& result)
            {
                juce::uint8 sizeByte = 0;

                if (! readByte (sizeByte))
                    return false;

                const auto numBytes = (size_t) (sizeByte & 0x7f);

                if (numBytes > 4)
                    return fail ("A number has a damaged length");

                juce::uint8 bytes[4] = {};

                if (! readBytes (bytes, numBytes))
                    return false;

                const auto magnitude = (juce::int64) juce::ByteOrder::littleEndianInt (bytes);
                result = (sizeByte & 0x80) != 0 ? -magnitude : magnitude;
                return true;
            }

            /** A count of items, each of which needs at least minBytesEach of the bytes left. */
            bool readCount (juce::int64& count, size_t minBytesEach)
            {
                if (! readCompressedInt (count))
                    return false;

                if (count < 0)
                    return fail ("A count is negative");

                if ((juce::uint64) count > remaining() / minBytesEach)
                    return fail ("A count is larger than the data can hold");

                return true;
            }

            /** A zero-terminated UTF-8 string. */
            bool readString (juce::String& result)
            {
                const auto* start = data + position;
                const auto* end = static_cast<const juce::uint8*> (std::memchr (start, 0, remaining()));

                if (end == nullptr)
                    return failTruncated();

                return takeText (result, (size_t) (end - start), (size_t) (end - start) + 1);
            }

            /** Takes numBytes bytes, of which the first textLength are the text. */
            bool takeText (juce::String& result, size_t textLength, size_t numBytes)
            {
                const auto* text = reinterpret_cast<const char*> (data + position);

                if (findInvalidUTF8 (text, textLength) >= 0)
                    return fail ("A text is not valid UTF-8");

                result = juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + textLength));
                position += numBytes;
                return true;
            }

            bool readVar (juce::var& result, int depth)
            {
                juce::int64 numBytes = 0;

                if (! readCompressedInt (numBytes))
                    return false;

                // A void value is written as a size of zero; JUCE reads no marker then.
                if (numBytes <= 0)
                    return true;

                if ((juce::uint64) numBytes > remaining())
                    return failTruncated();

                juce::uint8 marker = 0;
                readByte (marker);
                const auto payloadSize = (size_t) numBytes - 1;

                switch (marker)
                {
                    case markerInt:
                    {
                        juce::int32 v = 0;
                        return readLittleEndian (v) && (result = v, true);
                    }

                    case markerInt64:
                    {
                        juce::int64 v = 0;
                        return readLittleEndian (v) && (result = v, true);
                    }

                    case markerBoolTrue:    result = true;  return true;
                    case markerBoolFalse:   result = false; return true;

                    case markerDouble:
                    {
                        juce::uint64 bits = 0;

                        if (! readLittleEndian (bits))
                            return false;

                        double v = 0;
                        std::memcpy (&v, &bits, sizeof (v));

                        if (! std::isnan (v))
                            result = v;

                        return true;
                    }

                    case markerString:
                    {
                        // The text runs to its zero or the end of its bytes, whichever comes first.
                        const auto* start = data + position;
                        const auto* zero = static_cast<const juce::uint8*> (std::memchr (start, 0, payloadSize));
                        const auto textLength = zero != nullptr ? (size_t) (zero - start) : payloadSize;

                        juce::String text;

                        if (! takeText (text, textLength, payloadSize))
                            return false;

                        result = text;
                        return true;
                    }

                    case markerBinary:
                    {
                        juce::MemoryBlock block (data + position, payloadSize);
                        position += payloadSize;
                        result = std::move (block);
                        return true;
                    }

                    case markerArray:
                    {
                        if (depth >= maxValueTreeDepth)
                            return fail ("The tree is nested too deeply");

                        juce::int64 numItems = 0;

                        // Each item takes at least one byte.
                        if (! readCount (numItems, 1))
                            return false;

                        juce::Array<juce::var> items;

                        for (juce::int64 i = 0; i < numItems; ++i)
                        {
                            juce::var item;

                            if (! readVar (item, depth + 1))
                                return false;

                            items.add (std::move (item));
                        }

                        result = std::move (items);
                        return true;
                    }

                    default:
                        // An unknown or undefined value is skipped, as JUCE does.
                        position += payloadSize;
                        return true;
                }
            }
        };
    }

    juce::ValueTree readValueTreeFromData (const void* data, size_t numBytes, juce::String* error)
    {
        BinaryTreeReader reader (data, numBytes);
        auto tree = reader.readTree (0);

        if (! tree.isValid() && error != nullptr)
            *error = reader.error.isNotEmpty() ? reader.error : juce::String ("The data holds no tree");

        return tree;
    }
}
