#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quellmark::engine
{
    //==============================================================================
    /**
        A format that checks a file's header before JUCE's parser reads it.

        Outside files may be damaged or made to harm: a header may claim tens of
        thousands of channels, chunk lengths of gigabytes or more markers than a
        constructor can list in reasonable time. A checked format refuses what it
        cannot read safely, with a reason a user can act on, and hands its parser a
        view of the file in which every length is bounded by what the file holds
        and every list by what is worth listing.
    */
    class CheckedAudioFormat
    {
    public:
        virtual ~CheckedAudioFormat() = default;

        /** Why the data at the stream's position can't be read, or ok when it can.
            Moves the stream's position. */
        virtual juce::Result checkStream (juce::InputStream&) = 0;

        /** The most channels a file may have. */
        static constexpr int maxChannels = 64;

        /** The most markers, comments or cue points of one list that are read from a file. */
        static constexpr int maxListedItems = 1024;

        /** "The file is not a valid <format> file, or it is damaged". */
        static juce::String describeDamage (const juce::String& formatName);

        /** Why a file with this many channels isn't opened. */
        static juce::String describeChannelCount (int numChannels, int mostChannels);
    };

    //==============================================================================
    /** WAV, with the channel count checked and every chunk bounded by the file. */
    class CheckedWavAudioFormat  : public juce::WavAudioFormat,
                                   public CheckedAudioFormat
    {
    public:
        juce::Result checkStream (juce::InputStream&) override;

        juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool deleteStreamIfOpeningFails) override;

        using juce::WavAudioFormat::createMemoryMappedReader;
        juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (juce::FileInputStream*) override;
    };

    //==============================================================================
    /** AIFF and AIFF-C (".aif", ".aiff" and ".aifc"), with the channel count and sample
        size checked, every chunk bounded by the file, and at most maxListedItems markers
        and comments read. */
    class CheckedAiffAudioFormat  : public juce::AiffAudioFormat,
                                    public CheckedAudioFormat
    {
    public:
        juce::StringArray getFileExtensions() const override;
        bool canHandleFile (const juce::File&) override;

        juce::Result checkStream (juce::InputStream&) override;

        juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool deleteStreamIfOpeningFails) override;

        using juce::AiffAudioFormat::createMemoryMappedReader;
        juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (juce::FileInputStream*) override;
    };

    //==============================================================================
    /** FLAC, with the stream information checked against the file's first frame. */
    class CheckedFlacAudioFormat  : public juce::FlacAudioFormat,
                                    public CheckedAudioFormat
    {
    public:
        juce::Result checkStream (juce::InputStream&) override;

        juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool deleteStreamIfOpeningFails) override;
    };

    //==============================================================================
    /**
        MP3 (and the other MPEG audio layers), read with JUCE's decoder.

        The length comes from counting the file's frames, each with the number of
        samples its layer and version hold (576 for MPEG-2 layer III, which JUCE's
        decoder counts as 1152). Samples past the end read as silence, and any
        destination channel may be null.
    */
    class CheckedMp3AudioFormat  : public juce::MP3AudioFormat,
                                   public CheckedAudioFormat
    {
    public:
        juce::Result checkStream (juce::InputStream&) override;

        juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool deleteStreamIfOpeningFails) override;
    };
}
