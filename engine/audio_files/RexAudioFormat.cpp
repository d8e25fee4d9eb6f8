#include "engine/audio_files/RexAudioFormat.h"
#include "engine/audio_files/RexAudioFormatReader.h"

namespace quellmark::engine
{
    RexAudioFormat::RexAudioFormat (RexSystem* systemToUse)
        : juce::AudioFormat ("REX2 file", juce::StringArray (".rx2", ".rex", ".rcy")), system (systemToUse)
    {
    }

    juce::AudioFormatReader* RexAudioFormat::createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails)
    {
        auto reader = std::make_unique<RexAudioFormatReader> (in, getFormatName(), system);

        if (reader->ok)
            return reader.release();

        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;

        return nullptr;
    }
}
