#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    /** A MIDI channel 1..16, or 0 for "no channel". */
    class MidiChannel
    {
    public:
        MidiChannel() = default;

        /** Numbers outside 0..16 become 0 (no channel). */
        explicit MidiChannel (int channelNumber) noexcept
            : channel (channelNumber >= 1 && channelNumber <= 16 ? channelNumber : 0)
        {
        }

        static MidiChannel fromChannelOrZero (int channelNumber) noexcept   { return MidiChannel (channelNumber); }

        bool isValid() const noexcept               { return channel != 0; }
        int getChannelNumber() const noexcept       { return channel; }

        /** 0..15 for a valid channel, 0 otherwise. */
        int getChannelIndex() const noexcept        { return juce::jmax (0, channel - 1); }

        bool operator== (const MidiChannel& other) const noexcept   { return channel == other.channel; }
        bool operator!= (const MidiChannel& other) const noexcept   { return channel != other.channel; }

    private:
        int channel = 0;
    };
}

namespace juce
{
    template <>
    struct VariantConverter<quellmark::engine::MidiChannel>
    {
        static quellmark::engine::MidiChannel fromVar (const var& v)    { return quellmark::engine::MidiChannel (static_cast<int> (v)); }
        static var toVar (const quellmark::engine::MidiChannel& c)      { return c.getChannelNumber(); }
    };
}
