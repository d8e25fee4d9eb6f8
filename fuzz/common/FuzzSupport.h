#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstddef>
#include <cstdint>

namespace quellmark::engine
{
    class Engine;
}

// What the fuzz targets share. Each target defines LLVMFuzzerTestOneInput and
// hands the bytes to the engine's own entry point for its kind of file, through
// a file in this process's temporary folder where the entry point reads files.
namespace quellmark::fuzzing
{
    /** An engine without devices, made on first use and kept for the process. The
        message manager exists from then on; the calling thread is the message thread. */
    engine::Engine& getEngine();

    /** Writes the bytes to this process's input file with the given extension
        (".wav", ".mid" ...) and returns it. */
    juce::File writeInputFile (const uint8_t* data, size_t size, const juce::String& extension);

    /** Reads a reader's audio from start to end in blocks, as playback and analysis
        do, up to a limit that keeps long (but valid) claims quick. */
    void readEverySample (juce::AudioFormatReader&);

    /** Opens the bytes as an audio file with the given extension, with the format that
        the engine's format manager picks for it: through a memory stream, and as a file
        with the memory-mapped reader when the format has one; reads both through. */
    void readAudioFile (const juce::String& extension, const uint8_t* data, size_t size);

    /** Delivers messages that the work of one input has posted, so that nothing piles
        up from input to input. */
    void deliverPendingMessages();
}
