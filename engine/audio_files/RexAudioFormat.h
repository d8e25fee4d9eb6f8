#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quellmark::engine
{
    class RexSystem;

    //==============================================================================
    /**
        Reads REX2 loops (".rx2", ".rex", ".rcy") through the REX decoder. Read only:
        there is no writer and no memory-mapped reader, so files of this format are
        played through a cached proxy.
    */
    class RexAudioFormat  : public juce::AudioFormat
    {
    public:
        /** Uses the process's REX decoder, or the given system (which must outlive the format). */
        explicit RexAudioFormat (RexSystem* systemToUse = nullptr);

        juce::Array<int> getPossibleSampleRates() override      { return {}; }
        juce::Array<int> getPossibleBitDepths() override        { return {}; }
        bool canDoStereo() override                             { return true; }
        bool canDoMono() override                               { return true; }
        bool isCompressed() override                            { return true; }
        juce::StringArray getQualityOptions() override          { return {}; }

        /** A decoded reader, or null when the file can't be decoded; then the stream is
            deleted only when asked to, otherwise handed back to the caller. */
        juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool deleteStreamIfOpeningFails) override;

        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override           { return nullptr; }

        using juce::AudioFormat::createWriterFor;

    private:
        RexSystem* system;

        JUCE_DECLARE_NON_COPYABLE (RexAudioFormat)
    };
}
