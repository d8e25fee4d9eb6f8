#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quellmark::engine
{
    class Engine;
    struct AudioFileInfo;

    //==============================================================================
    /**
        The engine's handle of one audio file: the file and a 64-bit hash of its full
        path, which every cache of the engine uses as the file's identity. Letter case
        counts: two spellings of one path are two files to the caches.

        The accessors ask the AudioFileManager, which reads the file once and then
        answers from its cache; don't call them on the audio thread.
    */
    class AudioFile
    {
    public:
        /** The null handle: empty file, hash 0. */
        explicit AudioFile (Engine&);
        AudioFile (Engine&, const juce::File&);

        AudioFile (const AudioFile&) = default;

        /** Copies the file and its hash; the engine stays the one given at construction. */
        AudioFile& operator= (const AudioFile&);

        bool operator== (const AudioFile& other) const noexcept     { return hash == other.hash; }
        bool operator!= (const AudioFile& other) const noexcept     { return hash != other.hash; }

        //==============================================================================
        const juce::File& getFile() const noexcept                  { return file; }
        juce::int64 getHash() const noexcept                        { return hash; }
        bool isNull() const noexcept                                { return file.getFullPathName().isEmpty(); }

        //==============================================================================
        /** The file's information from the AudioFileManager, or the empty information
            for the null handle. Each accessor below asks again: call this once when
            you need several facts. */
        AudioFileInfo getInfo() const;

        juce::int64 getLengthInSamples() const;
        double getLength() const;
        int getNumChannels() const;
        double getSampleRate() const;
        int getBitsPerSample() const;
        juce::StringPairArray getMetadata() const;
        juce::AudioFormat* getFormat() const;

        //==============================================================================
        /** Releases the file from every reader, then moves it to the trash. */
        bool moveToTrash() const;

        /** Releases the file from every reader, then deletes it. */
        bool deleteFile() const;

        /** Deletes each file in turn, going on after failures; true when all were deleted. */
        static bool deleteFiles (Engine&, const juce::Array<juce::File>&);

        Engine& engine;

    private:
        juce::File file;
        juce::int64 hash = 0;

        void releaseBeforeRemoving() const;
    };
}
