#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The engine's one registry of audio file formats.

        It owns one instance of each built-in format, which every lookup hands out,
        and three separate juce::AudioFormatManagers with instances of their own: one
        for reading, one for writing and one for memory-mapped reading. The order of
        every list is the order in which formats are tried: WAV, AIFF, raw float,
        Ogg Vorbis, FLAC, REX, Windows Media, MP3.

        WAV, AIFF, FLAC and MP3 are JUCE's formats behind a check of each file's header
        (CheckedAudioFormats.h), so that outside files reach JUCE's parsers only with
        lengths the file can hold; anything else that reads outside audio should go
        through these instances too.

        The lists change only on the message thread (construction, addFormat,
        addMp3EncoderFormat); lookups may run on any thread.
    */
    class AudioFileFormatManager
    {
    public:
        AudioFileFormatManager();
        ~AudioFileFormatManager();

        //==============================================================================
        juce::AudioFormat* getWavFormat() const noexcept              { return wavFormat.get(); }
        juce::AudioFormat* getAiffFormat() const noexcept             { return aiffFormat.get(); }
        juce::AudioFormat* getFloatFormat() const noexcept            { return floatFormat.get(); }
        juce::AudioFormat* getOggFormat() const noexcept              { return oggFormat.get(); }
        juce::AudioFormat* getFlacFormat() const noexcept             { return flacFormat.get(); }
        juce::AudioFormat* getRexFormat() const noexcept              { return rexFormat.get(); }
        juce::AudioFormat* getWindowsMediaFormat() const noexcept     { return windowsMediaFormat.get(); }
        juce::AudioFormat* getMp3ReaderFormat() const noexcept        { return mp3ReaderFormat.get(); }

        /** Null until the MP3 encoder has been installed. */
        juce::AudioFormat* getMp3EncoderFormat() const noexcept       { return mp3EncoderFormat.get(); }

        //==============================================================================
        /** The formats tried, in order, when a file is opened for reading. */
        juce::AudioFormatManager& getReadFormats() noexcept           { return readFormatManager; }

        /** The formats that can create writers. */
        juce::AudioFormatManager& getWriteFormats() noexcept          { return writeFormatManager; }

        /** The formats whose files can be memory-mapped. */
        juce::AudioFormatManager& getMemoryMappedFormats() noexcept   { return memoryMappedFormatManager; }

        /** Every format, for lookups by file or by name. */
        const juce::Array<juce::AudioFormat*>& getAllFormats() const noexcept        { return allFormats; }

        /** The formats that can be read, as views list them. */
        const juce::Array<juce::AudioFormat*>& getReadableFormats() const noexcept   { return readableFormats; }

        /** The formats offered to users for writing. */
        const juce::Array<juce::AudioFormat*>& getWritableFormats() const noexcept   { return writableFormats; }

        //==============================================================================
        /** The first format whose extensions fit the file, or null. */
        juce::AudioFormat* findFormatForFile (const juce::File&) const;

        /** The first format with exactly this name, or the WAV format when none has it. */
        juce::AudioFormat* findFormatByName (const juce::String& formatName) const;

        /** Ok when one of the read formats opens the file; otherwise why none does, in
            words for the user (a missing file, an unknown format, or what is wrong with
            the file's header). Reads the file's header. */
        juce::Result checkFileCanBeRead (const juce::File&);

        /** Adds a format for reading and memory mapping. The function is called three
            times, each time for a new instance (it may return null for the last two). */
        void addFormat (const std::function<juce::AudioFormat*()>& createFormat);

        //==============================================================================
        /** Installs the MP3 encoder when it is available and not yet installed. */
        void checkForMp3Encoder();

        /** True when the encoder program exists where it is looked for. */
        bool isMp3EncoderAvailable() const;

        /** Installs an MP3 encoder once: the writer instance goes to the write registry and
            is offered for writing, the kept one is returned by getMp3EncoderFormat. A second
            installation, or a null instance, is ignored. */
        void addMp3EncoderFormat (std::unique_ptr<juce::AudioFormat> writerInstance,
                                  std::unique_ptr<juce::AudioFormat> keptInstance);

        /** Where the MP3 encoder program is looked for: beside the executable, and on
            systems with a package manager also on the search path. */
        static juce::File getMp3EncoderPath();

    private:
        juce::AudioFormatManager readFormatManager, writeFormatManager, memoryMappedFormatManager;
        juce::Array<juce::AudioFormat*> allFormats, readableFormats, writableFormats;
        juce::OwnedArray<juce::AudioFormat> extraFormats;

        std::unique_ptr<juce::AudioFormat> wavFormat, aiffFormat, floatFormat, windowsMediaFormat,
                                           mp3ReaderFormat, oggFormat, flacFormat, mp3EncoderFormat, rexFormat;

        JUCE_DECLARE_NON_COPYABLE (AudioFileFormatManager)
    };
}
