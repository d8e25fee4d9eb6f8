#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/audio_files/LoopInfo.h"

namespace quellmark::engine
{
    class Engine;
    class AudioFile;

    //==============================================================================
    /**
        What is known about an audio file: what its reader reported, which format
        read it, when the file was last modified, and its loop metadata.

        A plain value; a copy has its own deep copy of the loop information.
    */
    struct AudioFileInfo
    {
        /** The empty information: not read, all numbers 0, default loop information. */
        explicit AudioFileInfo (Engine&);

        /** The information of a file as read by a reader (may be null) of a format (may be null). */
        AudioFileInfo (const AudioFile&, juce::AudioFormatReader*, juce::AudioFormat*);

        AudioFileInfo (const AudioFileInfo&);

        /** Copies every field; the engine stays the one given at construction. */
        AudioFileInfo& operator= (const AudioFileInfo&);

        /** A short description such as "44.1 kHz, 24 bit stereo, 4 secs", with a second
            line of loop facts when there are any; empty for an unknown sample rate. */
        juce::String getSummaryText() const;

        Engine& engine;
        bool wasRead = false;
        juce::int64 hash = 0;
        juce::AudioFormat* format = nullptr;
        double sampleRate = 0.0;
        juce::int64 lengthInSamples = 0;
        int numChannels = 0;
        int bitsPerSample = 0;
        bool isFloatingPoint = false;
        bool needsCachedProxy = false;
        juce::StringPairArray metadata;
        juce::Time fileModificationTime;
        LoopInfo loopInfo;

        /** Why the file couldn't be read, for the user; empty when it was read. */
        juce::String readError;
    };
}
