#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/audio_files/AudioFile.h"

#include <atomic>
#include <memory>

namespace quellmark::engine
{
    class Engine;

    //==============================================================================
    /**
        The read path for audio that plays in real time.

        Clients ask for a Reader of an AudioFile and read blocks from it, from the
        audio thread or from render threads, with a time-out. WAV, AIFF and the raw
        float format are memory-mapped whole by the "CacheMapper" thread, and the
        "CacheRefresher" thread keeps the pages ahead of every reader's position
        resident, so a read is a copy from memory that neither locks nor allocates.
        Other formats are decoded ahead on the "Preview Buffer" thread.

        A mapped file that another program cuts short is unmapped by the refresher's
        next pass and mapped again with what is left; until then, reads of the pages
        the file no longer has see silence instead of ending the process (see
        MappedMemoryGuard).

        The AudioFileManager owns the engine's one cache.
    */
    class AudioFileCache
    {
    public:
        explicit AudioFileCache (Engine&);
        ~AudioFileCache();

        class CachedFile;

        //==============================================================================
        /** A reader for files that cannot be memory-mapped. */
        class FallbackReader  : public juce::AudioFormatReader
        {
        public:
            FallbackReader();
            virtual void setReadTimeout (int timeoutMs) = 0;
        };

        //==============================================================================
        /**
            A client's reader of one file. Positions are in sample frames; the read
            position may be negative (silence until 0) and may run past the end
            (silence there too).

            readSamples may be called from the audio thread: it never waits on a lock
            and never allocates; when the data isn't in memory it gives up after its
            time-out and delivers zeros.
        */
        class Reader  : public juce::ReferenceCountedObject
        {
        public:
            using Ptr = juce::ReferenceCountedObjectPtr<Reader>;

            ~Reader() override;

            double getSampleRate() const noexcept;
            int getNumChannels() const noexcept;
            juce::int64 getLengthInSamples() const noexcept;
            bool isFloatingPoint() const noexcept;

            /** With a loop range set, the position is taken as an offset into the loop. */
            void setReadPosition (juce::int64 frame) noexcept;
            juce::int64 getReadPosition() const noexcept        { return readPosition.load(); }

            /** Sets the loop range without moving the read position; a length of 0 turns
                looping off. */
            void setLoopRange (juce::int64 loopStartFrame, juce::int64 loopLengthFrames) noexcept;
            juce::int64 getLoopStart() const noexcept           { return loopStart.load(); }
            juce::int64 getLoopLength() const noexcept          { return loopLength.load(); }

            /** Reads at the read position and advances it by numSamples whatever happens.
                The destinations get floats for floating-point files and full-scale 32-bit
                integers otherwise; null destinations are skipped.

                A time-out of 0 fails at once when the data isn't mapped, a positive one
                retries for that many milliseconds, and a negative one maps the file on
                the calling thread (never do that on the audio thread).
                Returns false, with zeros delivered, when the data couldn't be read. */
            bool readSamples (int* const* destSamples, int numDestChannels,
                              int numSamples, int timeoutMs);

            /** Reads into a float buffer, choosing which of the file's channels feeds
                which buffer channel from the two channel sets. */
            bool readSamples (int numSamples,
                              juce::AudioBuffer<float>& destBuffer,
                              const juce::AudioChannelSet& destBufferChannels,
                              int startOffsetInDestBuffer,
                              const juce::AudioChannelSet& sourceChannelsToUse,
                              int timeoutMs);

            /** The decoding reader, for files that aren't memory-mapped. */
            FallbackReader* getFallbackReader() const noexcept  { return fallbackReader.get(); }

        private:
            friend class AudioFileCache;

            Reader (AudioFileCache&, CachedFile*, std::unique_ptr<FallbackReader>);

            bool readFrom (juce::int64 start, int* const* dest, int numDestChannels,
                           int offset, int numSamples, int timeoutMs);

            AudioFileCache& cache;
            CachedFile* const file;
            std::atomic<juce::int64> readPosition { 0 }, loopStart { 0 }, loopLength { 0 };
            std::unique_ptr<FallbackReader> fallbackReader;

            JUCE_DECLARE_NON_COPYABLE (Reader)
        };

        //==============================================================================
        /** A reader of the file, or null when no format can open it (the file's
            information, or AudioFileFormatManager::checkFileCanBeRead, says why).
            Memory-mappable files get a reader at once and are mapped in the background. */
        Reader::Ptr createReader (const AudioFile&);

        /** Clamped to 48000 .. 2880000 and stored in the settings; a new value restarts
            the threads and lets go of every file. */
        void setCacheSizeSamples (juce::int64);
        juce::int64 getCacheSizeSamples() const noexcept     { return cacheSizeSamples; }

        /** Unmaps every file; the readers stay and the mapper maps the files again. */
        void releaseAllFiles();

        /** Unmaps one file, so that it can be overwritten, moved or deleted. A mapping
            being made while this runs is let go of too, and a failed attempt no longer
            delays the next one: after this returns, the next read sees the file as it is then. */
        void releaseFile (const AudioFile&);

        /** Lets the mapper retry a file that failed to map at once, without waiting
            for its retry delay. */
        void clearOpenFailedFlag (const AudioFile&);

        /** Drops readers no client holds and files unused for 2 seconds. */
        void purgeOldFiles();

        void stopThreads();

        /** Whether a read outside a loop failed since the last call; clears the flag. */
        bool hasCacheMissed() noexcept                      { return cacheMissed.exchange (false); }

        /** The bytes of all mapped files, as the refresher last counted them. */
        juce::uint64 getBytesMapped() const noexcept         { return totalBytesMapped.load(); }

        /** The number of files the cache keeps. */
        int getNumCachedFiles() const;

        /** Whether the file is mapped in memory now. */
        bool isFileMapped (const AudioFile&) const;

        static constexpr juce::int64 defaultCacheSizeSamples = 288000;
        static constexpr juce::int64 minCacheSizeSamples = 48000;
        static constexpr juce::int64 maxCacheSizeSamples = 2880000;

        Engine& engine;

    private:
        class MapperThread;
        class RefresherThread;

        std::atomic<juce::uint64> totalBytesMapped { 0 };
        juce::int64 cacheSizeSamples = 0;
        std::atomic<bool> cacheMissed { false };

        juce::OwnedArray<CachedFile> files;
        int nextFileIndex = 0;
        juce::ReadWriteLock fileListLock;

        std::unique_ptr<MapperThread> mapperThread;
        std::unique_ptr<RefresherThread> refresherThread;
        juce::TimeSliceThread previewBufferThread { "Preview Buffer" };

        CachedFile* findFile (juce::int64 hash) const;
        bool canBeMapped (const juce::File&) const;
        void removeUnusedReadersAndFiles();
        void runMapperPass();
        void runRefresherPass();

        JUCE_DECLARE_NON_COPYABLE (AudioFileCache)
    };
}
