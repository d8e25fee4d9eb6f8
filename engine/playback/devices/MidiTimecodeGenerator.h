#pragma once

#include <juce_core/juce_core.h>

namespace quellmark::engine
{
    class Edit;

    /**
        Produces MIDI timecode for a MIDI output, following an edit's timecode format
        and offset.
    */
    class MidiTimecodeGenerator
    {
    public:
        MidiTimecodeGenerator() = default;

        /** Goes back to 24 frames per second without offset; with an edit, takes its
            frame rate (25 and 30 fps formats, otherwise 24) and its MIDI timecode offset.
            Called while the output is not being processed. */
        void setFrameRate (const Edit*);

        int getFramesPerSecond() const noexcept         { return fps; }
        int getRateCode() const noexcept                { return rateCode; }
        double getOffset() const noexcept               { return offset; }
        double getQuarterFrameLength() const noexcept   { return quarterFrameLength; }

    private:
        double offset = 0.0;
        double quarterFrameLength = 0.1;
        int fps = 24, rateCode = 0;

        JUCE_DECLARE_NON_COPYABLE (MidiTimecodeGenerator)
    };
}
