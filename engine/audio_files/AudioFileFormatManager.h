#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quellmark::engine
{
    /** The engine's registry of audio file formats. */
    class AudioFileFormatManager
    {
    public:
        AudioFileFormatManager();

        /** Every format the engine reads and writes (WAV, AIFF, FLAC, Ogg Vorbis, MP3 ...). */
        juce::AudioFormatManager& getFormatManager() noexcept   { return formatManager; }

    private:
        juce::AudioFormatManager formatManager;

        JUCE_DECLARE_NON_COPYABLE (AudioFileFormatManager)
    };
}
