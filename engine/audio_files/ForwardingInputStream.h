#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    //==============================================================================
    /**
        Reads another stream without owning it: for handing a stream to a reader that
        deletes the stream it reads, while the caller keeps the stream alive and its own.
    */
    class ForwardingInputStream  : public juce::InputStream
    {
    public:
        explicit ForwardingInputStream (juce::InputStream& s) noexcept  : source (s) {}

        juce::int64 getTotalLength() override                { return source.getTotalLength(); }
        bool isExhausted() override                          { return source.isExhausted(); }
        juce::int64 getPosition() override                   { return source.getPosition(); }
        bool setPosition (juce::int64 newPosition) override  { return source.setPosition (newPosition); }
        void skipNextBytes (juce::int64 numBytes) override   { source.skipNextBytes (numBytes); }
        int read (void* dest, int numBytes) override         { return source.read (dest, numBytes); }

    private:
        juce::InputStream& source;
    };
}
