#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quellmark::engine
{
    /**
        Finds beats as peaks of signal energy: the audio is cut into blocks of about
        1/43 s, and a block whose energy stands above the mean of the last 43 blocks
        by a factor that grows with the sensitivity counts as a beat. A beat lasting
        two blocks counts once, at its first block. Reads on the calling thread.
    */
    struct BeatDetector
    {
        /** The sample positions (from the start of the file) of the beats within the
            region, in order. Nothing for a region of a second or less, an unreadable
            reader or a sensitivity that leaves no peak; a failed read ends the search
            with what was found so far. */
        static juce::Array<juce::int64> findBeats (juce::AudioFormatReader&, juce::Range<juce::int64> region,
                                                   float sensitivity);
    };
}
