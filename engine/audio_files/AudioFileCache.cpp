#include "engine/audio_files/AudioFileCache.h"

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/CheckedAudioFormats.h"
#include "engine/audio_files/MappedMemoryGuard.h"
#include "engine/model/edit/ActiveEditList.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/PropertyStorage.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int mapperIdleMs = 20;
        constexpr juce::uint32 purgeIntervalMs = 2000;
        constexpr juce::uint32 unusedFileLifetimeMs = 2000;
        constexpr juce::uint32 mapRetryDelayMs = 4000;
        constexpr int mapRetryJitterMs = 3000;
        constexpr int refreshWhilePlayingMs = 10;
        constexpr int refreshWhileStoppedMs = 250;
        constexpr int threadStopTimeoutMs = 15000;
        constexpr int samplesToBufferAhead = 240000;
        constexpr int maxMultichannelSources = 32;

        // The refresher keeps this many frames ahead of a reader resident, touching
        // one byte every touchStride frames.
        constexpr juce::int64 framesToKeepResident = 53248;
        constexpr juce::int64 touchStride = 64;
        constexpr juce::int64 ignoredPositionLimit = -48000;

        juce::AudioFormatManager& getReadRegistry (Engine& engine)
        {
            return engine.getAudioFileFormatManager().getReadFormats();
        }

        juce::AudioFormatManager& getMappedRegistry (Engine& engine)
        {
            return engine.getAudioFileFormatManager().getMemoryMappedFormats();
        }

        void clearDestinations (int* const* dest, int numDestChannels, int offset, int numSamples) noexcept
        {
            if (numSamples <= 0)
                return;

            for (int i = 0; i < numDestChannels; ++i)
                if (dest[i] != nullptr)
                    juce::zeromem (dest[i] + offset, sizeof (int) * (size_t) numSamples);
        }

        // For the cache's own threads. Reading the exact counter also moves on the
        // approximate one, which the audio thread uses for its time stamps.
        bool hasElapsed (juce::uint32 since, juce::uint32 intervalMs) noexcept
        {
            // Signed, so that a time stamp slightly ahead of the counter doesn't count
            // as long ago.
            return (juce::int32) (juce::Time::getMillisecondCounter() - since) > (juce::int32) intervalMs;
        }

        //==============================================================================
        /** Guards a file's mapped readers. Unlike juce::ReadWriteLock, entering for
            reading neither blocks nor allocates, so the audio thread can try it; a
            waiting writer keeps new readers out. */
        class MapLock
        {
        public:
            bool tryEnterRead() noexcept
            {
                auto current = state.load (std::memory_order_relaxed);

                while ((current & writerBit) == 0)
                    if (state.compare_exchange_weak (current, current + 1, std::memory_order_acquire, std::memory_order_relaxed))
                        return true;

                return false;
            }

            void enterRead() noexcept
            {
                while (! tryEnterRead())
                    juce::Thread::yield();
            }

            void exitRead() noexcept
            {
                state.fetch_sub (1, std::memory_order_release);
            }

            void enterWrite() noexcept
            {
                for (;;)
                {
                    auto current = state.load (std::memory_order_relaxed);

                    if ((current & writerBit) == 0
                         && state.compare_exchange_weak (current, current | writerBit, std::memory_order_acquire, std::memory_order_relaxed))
                        break;

                    juce::Thread::yield();
                }

                while ((state.load (std::memory_order_acquire) & ~writerBit) != 0)
                    juce::Thread::yield();
            }

            void exitWrite() noexcept
            {
                state.fetch_and (~writerBit, std::memory_order_release);
            }

        private:
            static constexpr juce::uint32 writerBit = 0x80000000u;
            std::atomic<juce::uint32> state { 0 };
        };

        struct ScopedMapRead
        {
            explicit ScopedMapRead (MapLock& l) : lock (l)     { lock.enterRead(); }
            ~ScopedMapRead()                                    { lock.exitRead(); }
            MapLock& lock;
        };

        struct ScopedMapWrite
        {
            explicit ScopedMapWrite (MapLock& l) : lock (l)    { lock.enterWrite(); }
            ~ScopedMapWrite()                                   { lock.exitWrite(); }
            MapLock& lock;
        };

        //==============================================================================
        /** The mapping a memory-mapped reader keeps, which JUCE doesn't hand out. */
        struct MappedFileAccess  : public juce::MemoryMappedAudioFormatReader
        {
            static const juce::MemoryMappedFile* get (const juce::MemoryMappedAudioFormatReader& reader) noexcept
            {
                return (reader.*(&MappedFileAccess::map)).get();
            }
        };

        //==============================================================================
        /** Decodes ahead on the cache's "Preview Buffer" thread. */
        class BufferingAudioReaderWrapper  : public AudioFileCache::FallbackReader
        {
        public:
            BufferingAudioReaderWrapper (juce::AudioFormatReader* source, juce::TimeSliceThread& thread)
                : reader (source, thread, samplesToBufferAhead)
            {
                sampleRate = reader.sampleRate;
                bitsPerSample = reader.bitsPerSample;
                lengthInSamples = reader.lengthInSamples;
                numChannels = reader.numChannels;
                usesFloatingPointData = reader.usesFloatingPointData;
                metadataValues = reader.metadataValues;
            }

            bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples) override
            {
                return reader.readSamples (destSamples, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples);
            }

            void setReadTimeout (int timeoutMs) override
            {
                reader.setReadTimeout (timeoutMs);
            }

        private:
            juce::BufferingAudioReader reader;
        };
    }

    //==============================================================================
    class AudioFileCache::CachedFile
    {
    public:
        CachedFile (AudioFileCache& c, const AudioFile& f, const AudioFileInfo& i)
            : cache (c), file (f), info (i)
        {
            publishFacts();
        }

        ~CachedFile()
        {
            unmap();
        }

        /** The mapper's step: maps the file unless it is mapped or a recent attempt failed. */
        void update()
        {
            if (isMapped())
                return;

            const juce::ScopedLock sl (lock);

            if (isMapped())
                return;

            if (openFailed && ! hasElapsed (lastFailTime, mapRetryDelayMs + (juce::uint32) random.nextInt (mapRetryJitterMs)))
                return;

            // The file is opened and mapped before the map lock is taken, so that reads
            // of this file are only kept out while the new reader is added.
            std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader;
            juce::AudioFormat* format = nullptr;
            auto& registry = getReadRegistry (cache.engine);

            for (int i = 0; i < registry.getNumKnownFormats() && reader == nullptr; ++i)
            {
                auto* candidate = registry.getKnownFormat (i);

                if (candidate->canHandleFile (file.getFile()))
                {
                    reader.reset (candidate->createMemoryMappedReader (file.getFile()));
                    format = candidate;
                }
            }

            if (reader != nullptr
                 && reader->numChannels > 0
                 && reader->mapSectionOfFile ({ 0, juce::jmax ((juce::int64) 0, reader->lengthInSamples) })
                 && ! reader->getMappedSection().isEmpty())
            {
                if (auto* mapping = MappedFileAccess::get (*reader))
                    MappedMemoryGuard::add (mapping->getData(), mapping->getSize());

                bytesMapped += (juce::int64) reader->getNumBytesUsed();
                openFailed = false;
                info = AudioFileInfo (file, reader.get(), format);
                publishFacts();

                const ScopedMapWrite sw (mapLock);
                mappedReaders.add (reader.release());
            }
            else
            {
                openFailed = true;
                lastFailTime = juce::Time::getMillisecondCounter();
            }
        }

        bool isMapped()
        {
            const ScopedMapRead sr (mapLock);
            return ! mappedReaders.isEmpty();
        }

        /** Lets go of the file so that the next read maps it afresh: for a file that
            has changed. A mapping that the mapper is making now is waited for and let go
            of too, as is a failed attempt's wait (it may have seen the file half written).
        */
        void release()
        {
            const juce::ScopedLock sl (lock);
            openFailed = false;
            unmap();
        }

        void unmap()
        {
            const ScopedMapWrite sw (mapLock);

            for (auto* r : mappedReaders)
                if (auto* mapping = MappedFileAccess::get (*r))
                    MappedMemoryGuard::remove (mapping->getData());

            mappedReaders.clear();
            bytesMapped = 0;
        }

        /** Unmaps the file when another program has cut it shorter than its mapping, so
            that no read touches the pages it no longer has. */
        void unmapIfFileShrank()
        {
            juce::int64 mappedEnd = 0;

            {
                const ScopedMapRead sr (mapLock);

                for (auto* r : mappedReaders)
                    if (auto* mapping = MappedFileAccess::get (*r))
                        mappedEnd = juce::jmax (mappedEnd, mapping->getRange().getEnd());
            }

            if (mappedEnd > 0 && file.getFile().getSize() < mappedEnd)
                unmap();
        }

        void clearOpenFailed()
        {
            const juce::ScopedLock sl (lock);
            openFailed = false;
        }

        Reader::Ptr addReader()
        {
            Reader::Ptr reader (new Reader (cache, this, {}));
            const juce::ScopedWriteLock sl (readersLock);
            readers.add (reader);
            return reader;
        }

        /** Takes out every reader that only the cache still holds. */
        void removeUnusedReaders()
        {
            const juce::ScopedWriteLock sl (readersLock);

            for (int i = readers.size(); --i >= 0;)
                if (readers.getObjectPointerUnchecked (i)->getReferenceCount() <= 1)
                    readers.remove (i);
        }

        bool hasReaders() const
        {
            const juce::ScopedReadLock sl (readersLock);
            return ! readers.isEmpty();
        }

        /** The refresher's step: touches the mapped pages ahead of every client's position. */
        void touchReadPositions()
        {
            juce::Array<juce::int64> positions;

            {
                const juce::ScopedReadLock sl (readersLock);

                for (auto* r : readers)
                {
                    if (r->getReferenceCount() <= 1)
                        continue;

                    const auto position = r->getReadPosition();

                    if (position <= ignoredPositionLimit)
                        continue;

                    positions.addIfNotAlreadyThere (juce::jmax ((juce::int64) 0, position));

                    const auto loopLen = r->getLoopLength();
                    const auto loopStartFrame = r->getLoopStart();

                    if (loopLen > 0 && loopStartFrame + loopLen < position + 48000)
                        positions.addIfNotAlreadyThere (loopStartFrame);
                }
            }

            if (positions.isEmpty())
                return;

            const ScopedMapRead sr (mapLock);

            for (auto* mapped : mappedReaders)
            {
                const auto section = mapped->getMappedSection();

                for (auto p : positions)
                {
                    const auto end = juce::jmin (section.getEnd(), p + framesToKeepResident);

                    for (auto frame = juce::jmax (p, section.getStart()); frame < end; frame += touchStride)
                        mapped->touchSample (frame);
                }
            }
        }

        /** Reads frames from the mapped file; see Reader::readSamples for the time-out. */
        bool read (juce::int64 start, int* const* dest, int numDestChannels,
                   int offset, int numSamples, int timeoutMs)
        {
            bool ok = true;
            bool triedMapping = false;
            bool waiting = false;
            juce::uint32 firstTry = 0;

            while (numSamples > 0)
            {
                if (start >= lengthInSamples.load())
                {
                    clearDestinations (dest, numDestChannels, offset, numSamples);
                    numSamples = 0;
                    break;
                }

                // A negative timeout comes from a reader off the audio thread, which may
                // wait for the mapper to finish adding a section rather than fail.
                if (timeoutMs < 0 ? (mapLock.enterRead(), true) : mapLock.tryEnterRead())
                {
                    juce::MemoryMappedAudioFormatReader* mapped = nullptr;
                    juce::int64 dataEnd = 0;

                    for (auto* r : mappedReaders)
                    {
                        dataEnd = juce::jmax (dataEnd, r->getMappedSection().getEnd());

                        if (r->getMappedSection().contains (start))
                        {
                            mapped = r;
                            break;
                        }
                    }

                    if (mapped != nullptr)
                    {
                        const auto num = (int) juce::jmin ((juce::int64) numSamples,
                                                           mapped->getMappedSection().getEnd() - start);
                        mapped->readSamples (dest, numDestChannels, offset, start, num);
                        mapLock.exitRead();

                        start += num;
                        offset += num;
                        numSamples -= num;
                        continue;
                    }

                    const bool pastEndOfData = ! mappedReaders.isEmpty() && start >= dataEnd;
                    mapLock.exitRead();

                    // The whole file is mapped, but a truncated file holds less data than
                    // its header says: there is nothing more to wait for.
                    if (pastEndOfData)
                    {
                        clearDestinations (dest, numDestChannels, offset, numSamples);
                        numSamples = 0;
                        break;
                    }
                }

                if (timeoutMs < 0)
                {
                    if (triedMapping)
                    {
                        ok = false;
                        break;
                    }

                    triedMapping = true;
                    update();
                    continue;
                }

                if (timeoutMs == 0)
                {
                    ok = false;
                    break;
                }

                const auto now = juce::Time::getMillisecondCounter();

                if (! waiting)
                {
                    waiting = true;
                    firstTry = now;
                }
                else if (now - firstTry > (juce::uint32) timeoutMs)
                {
                    ok = false;
                    break;
                }

                if (now != firstTry)
                    juce::Thread::sleep (0);
            }

            if (! ok)
                clearDestinations (dest, numDestChannels, offset, numSamples);

            lastUseTime = juce::Time::getApproximateMillisecondCounter();
            return ok;
        }

        AudioFileCache& cache;
        const AudioFile file;

        // Copies of the facts readers report, readable from the audio thread.
        std::atomic<double> sampleRate { 0.0 };
        std::atomic<juce::int64> lengthInSamples { 0 };
        std::atomic<int> numChannels { 0 };
        std::atomic<bool> isFloatingPoint { false };

        std::atomic<juce::uint32> lastUseTime { juce::Time::getMillisecondCounter() };
        std::atomic<juce::int64> bytesMapped { 0 };

    private:
        AudioFileInfo info;   // guarded by lock
        juce::OwnedArray<juce::MemoryMappedAudioFormatReader> mappedReaders;
        juce::ReferenceCountedArray<Reader> readers;
        juce::CriticalSection lock;
        std::atomic<bool> openFailed { false };
        juce::uint32 lastFailTime = 0;
        juce::Random random;
        juce::ReadWriteLock readersLock;
        MapLock mapLock;

        void publishFacts()
        {
            sampleRate = info.sampleRate;
            lengthInSamples = info.lengthInSamples;
            numChannels = info.numChannels;
            isFloatingPoint = info.isFloatingPoint;
        }

        JUCE_DECLARE_NON_COPYABLE (CachedFile)
    };

    //==============================================================================
    class AudioFileCache::MapperThread  : public juce::Thread
    {
    public:
        explicit MapperThread (AudioFileCache& c) : juce::Thread ("CacheMapper"), cache (c) {}

        void run() override
        {
            const juce::ScopedNoDenormals noDenormals;
            auto lastPurge = juce::Time::getMillisecondCounter();

            while (! threadShouldExit())
            {
                cache.runMapperPass();

                if (hasElapsed (lastPurge, purgeIntervalMs))
                {
                    cache.purgeOldFiles();
                    lastPurge = juce::Time::getMillisecondCounter();
                }
                else
                {
                    wait (mapperIdleMs);
                }
            }
        }

    private:
        AudioFileCache& cache;
    };

    class AudioFileCache::RefresherThread  : public juce::Thread
    {
    public:
        explicit RefresherThread (AudioFileCache& c) : juce::Thread ("CacheRefresher"), cache (c) {}

        void run() override
        {
            const juce::ScopedNoDenormals noDenormals;

            while (! threadShouldExit())
            {
                cache.runRefresherPass();

                const bool playing = cache.engine.getActiveEdits().playingTransportCount.load() > 0;
                wait (playing ? refreshWhilePlayingMs : refreshWhileStoppedMs);
            }
        }

    private:
        AudioFileCache& cache;
    };

    //==============================================================================
    AudioFileCache::FallbackReader::FallbackReader()
        : juce::AudioFormatReader (nullptr, "FallbackReader")
    {
    }

    //==============================================================================
    AudioFileCache::Reader::Reader (AudioFileCache& c, CachedFile* f, std::unique_ptr<FallbackReader> fallback)
        : cache (c), file (f), fallbackReader (std::move (fallback))
    {
        jassert ((file == nullptr) != (fallbackReader == nullptr));
    }

    AudioFileCache::Reader::~Reader() = default;

    double AudioFileCache::Reader::getSampleRate() const noexcept
    {
        return file != nullptr ? file->sampleRate.load() : fallbackReader->sampleRate;
    }

    int AudioFileCache::Reader::getNumChannels() const noexcept
    {
        return file != nullptr ? file->numChannels.load() : (int) fallbackReader->numChannels;
    }

    juce::int64 AudioFileCache::Reader::getLengthInSamples() const noexcept
    {
        return file != nullptr ? file->lengthInSamples.load() : fallbackReader->lengthInSamples;
    }

    bool AudioFileCache::Reader::isFloatingPoint() const noexcept
    {
        return file != nullptr ? file->isFloatingPoint.load() : fallbackReader->usesFloatingPointData;
    }

    void AudioFileCache::Reader::setReadPosition (juce::int64 frame) noexcept
    {
        const auto length = loopLength.load();

        if (length > 0)
        {
            auto offset = frame % length;

            if (offset < 0)
                offset += length;

            frame = loopStart.load() + offset;
        }

        readPosition = frame;
    }

    void AudioFileCache::Reader::setLoopRange (juce::int64 loopStartFrame, juce::int64 loopLengthFrames) noexcept
    {
        loopStart = loopStartFrame;
        loopLength = loopLengthFrames;
    }

    bool AudioFileCache::Reader::readFrom (juce::int64 start, int* const* dest, int numDestChannels,
                                           int offset, int numSamples, int timeoutMs)
    {
        if (file != nullptr)
            return file->read (start, dest, numDestChannels, offset, numSamples, timeoutMs);

        fallbackReader->setReadTimeout (timeoutMs);
        return fallbackReader->readSamples (dest, numDestChannels, offset, start, numSamples);
    }

    bool AudioFileCache::Reader::readSamples (int* const* dest, int numDestChannels, int numSamples, int timeoutMs)
    {
        if (numSamples <= 0)
            return true;

        auto position = readPosition.load();
        int offset = 0;

        if (position < 0)
        {
            const auto numSilent = (int) juce::jmin ((juce::int64) numSamples, -position);
            clearDestinations (dest, numDestChannels, 0, numSilent);
            position += numSilent;
            offset = numSilent;
            numSamples -= numSilent;
            readPosition = position;

            if (numSamples == 0)
                return true;
        }

        const auto length = loopLength.load();

        if (length == 0)
        {
            const bool ok = readFrom (position, dest, numDestChannels, offset, numSamples, timeoutMs);
            readPosition = position + numSamples;

            if (! ok)
                cache.cacheMissed = true;

            return ok;
        }

        if (length <= 1)
        {
            clearDestinations (dest, numDestChannels, offset, numSamples);
            return true;
        }

        const auto start = loopStart.load();
        const auto end = start + length;

        // A position left beyond the loop (the range was set after it) is taken into
        // the loop, otherwise nothing would ever be read.
        if (position >= end)
            position = start + (position - start) % length;

        bool ok = true;

        while (numSamples > 0)
        {
            const auto num = (int) juce::jmin ((juce::int64) numSamples, end - position);

            if (! readFrom (position, dest, numDestChannels, offset, num, timeoutMs))
                ok = false;

            position += num;
            offset += num;
            numSamples -= num;

            if (position >= end)
                position -= length;
        }

        readPosition = position;
        return ok;
    }

    bool AudioFileCache::Reader::readSamples (int numSamples,
                                              juce::AudioBuffer<float>& buffer,
                                              const juce::AudioChannelSet& bufferChannels,
                                              int startOffset,
                                              const juce::AudioChannelSet& sourceChannels,
                                              int timeoutMs)
    {
        jassert (startOffset >= 0 && startOffset + numSamples <= buffer.getNumSamples());

        const int numBufferChannels = buffer.getNumChannels();

        if (numSamples <= 0 || numBufferChannels == 0)
            return true;

        const bool floatData = isFloatingPoint();
        const int fileChannels = getNumChannels();

        auto channel = [&] (int i) { return buffer.getWritePointer (i, startOffset); };

        auto toFloat = [&] (float* data)
        {
            if (data != nullptr && ! floatData)
                juce::FloatVectorOperations::convertFixedToFloat (data, reinterpret_cast<const int*> (data),
                                                                  1.0f / 2147483648.0f, numSamples);
        };

        if (cache.engine.getEngineBehaviour().useMultichannelAudio())
        {
            int* dest[maxMultichannelSources] = {};
            const int numSources = juce::jmin (sourceChannels.size(), maxMultichannelSources);
            int highestSource = -1;

            for (int i = 0; i < numBufferChannels; ++i)
            {
                const auto index = sourceChannels.getChannelIndexForType (bufferChannels.getTypeOfChannel (i));

                if (index < 0 || index >= numSources)
                {
                    juce::FloatVectorOperations::clear (channel (i), numSamples);
                }
                else
                {
                    dest[index] = reinterpret_cast<int*> (channel (i));
                    highestSource = juce::jmax (highestSource, index);
                }
            }

            const bool ok = readSamples (dest, numSources, numSamples, timeoutMs);

            for (int i = 0; i <= highestSource; ++i)
                toFloat (reinterpret_cast<float*> (dest[i]));

            return ok;
        }

        const bool wantsLeft = sourceChannels.getChannelIndexForType (juce::AudioChannelSet::left) >= 0;
        const bool wantsRight = sourceChannels.getChannelIndexForType (juce::AudioChannelSet::right) >= 0;

        int* dest[2] = {};
        int copyFrom = -1, copyTo = -1;
        bool silence = false;

        if (numBufferChannels == 1)
        {
            if (! wantsLeft && fileChannels >= 2)
                dest[1] = reinterpret_cast<int*> (channel (0));
            else
                dest[0] = reinterpret_cast<int*> (channel (0));
        }
        else if (wantsLeft && wantsRight)
        {
            dest[0] = reinterpret_cast<int*> (channel (0));

            if (fileChannels >= 2)
                dest[1] = reinterpret_cast<int*> (channel (1));
            else
            {
                copyFrom = 0;
                copyTo = 1;
            }
        }
        else if (wantsLeft)
        {
            dest[0] = reinterpret_cast<int*> (channel (0));
            copyFrom = 0;
            copyTo = 1;
        }
        else if (wantsRight)
        {
            dest[1] = reinterpret_cast<int*> (channel (1));
            copyFrom = 1;
            copyTo = 0;
        }
        else
        {
            // Neither side is wanted: silence rather than whatever the buffer held,
            // while the read still moves the position on.
            silence = true;
        }

        const bool ok = readSamples (dest, 2, numSamples, timeoutMs);

        if (silence)
        {
            juce::FloatVectorOperations::clear (channel (0), numSamples);
            juce::FloatVectorOperations::clear (channel (1), numSamples);
            return ok;
        }

        toFloat (reinterpret_cast<float*> (dest[0]));
        toFloat (reinterpret_cast<float*> (dest[1]));

        if (copyFrom >= 0)
            juce::FloatVectorOperations::copy (channel (copyTo), channel (copyFrom), numSamples);

        return ok;
    }

    //==============================================================================
    AudioFileCache::AudioFileCache (Engine& e)
        : engine (e)
    {
        const auto stored = engine.getPropertyStorage().getSetting (SettingID::cacheSizeSamples,
                                                                   (juce::int64) defaultCacheSizeSamples);
        setCacheSizeSamples ((juce::int64) stored);
    }

    AudioFileCache::~AudioFileCache()
    {
        stopThreads();

        {
            const juce::ScopedWriteLock sl (fileListLock);
            removeUnusedReadersAndFiles();

            // A client reader still alive now would read a file about to be deleted.
            jassert (files.isEmpty());
            files.clear();
        }

        previewBufferThread.stopThread (threadStopTimeoutMs);
    }

    void AudioFileCache::setCacheSizeSamples (juce::int64 newSize)
    {
        newSize = juce::jlimit (minCacheSizeSamples, maxCacheSizeSamples, newSize);

        if (newSize == cacheSizeSamples)
            return;

        stopThreads();

        cacheSizeSamples = newSize;
        engine.getPropertyStorage().setSetting (SettingID::cacheSizeSamples, newSize);

        {
            const juce::ScopedWriteLock sl (fileListLock);
            removeUnusedReadersAndFiles();
        }

        releaseAllFiles();

        mapperThread = std::make_unique<MapperThread> (*this);
        refresherThread = std::make_unique<RefresherThread> (*this);
        mapperThread->startThread (juce::Thread::Priority::normal);
        refresherThread->startThread (juce::Thread::Priority::high);
    }

    void AudioFileCache::stopThreads()
    {
        for (auto* thread : { static_cast<juce::Thread*> (mapperThread.get()),
                              static_cast<juce::Thread*> (refresherThread.get()) })
        {
            if (thread != nullptr)
            {
                thread->signalThreadShouldExit();
                thread->notify();
            }
        }

        for (auto* thread : { static_cast<juce::Thread*> (mapperThread.get()),
                              static_cast<juce::Thread*> (refresherThread.get()) })
            if (thread != nullptr)
                thread->stopThread (threadStopTimeoutMs);

        mapperThread.reset();
        refresherThread.reset();
    }

    //==============================================================================
    AudioFileCache::Reader::Ptr AudioFileCache::createReader (const AudioFile& file)
    {
        if (file.isNull())
            return {};

        {
            const juce::ScopedWriteLock sl (fileListLock);

            if (auto* cached = findFile (file.getHash()))
                return cached->addReader();
        }

        if (canBeMapped (file.getFile()))
        {
            // The information is fetched outside the list lock: the file manager holds
            // its own lock while it takes the list lock, so the other order could deadlock.
            const auto info = file.getInfo();

            const juce::ScopedWriteLock sl (fileListLock);
            auto* cached = findFile (file.getHash());

            if (cached == nullptr)
                cached = files.add (std::make_unique<CachedFile> (*this, file, info));

            return cached->addReader();
        }

        std::unique_ptr<juce::AudioFormatReader> source (getReadRegistry (engine).createReaderFor (file.getFile()));

        // The decoding thread sizes its buffers by these once: a reader that reports no
        // channels, absurdly many or no rate gets none.
        if (source == nullptr
             || source->numChannels < 1 || source->numChannels > (unsigned int) CheckedAudioFormat::maxChannels
             || ! (source->sampleRate > 0.0) || source->lengthInSamples < 0)
            return {};

        if (! previewBufferThread.isThreadRunning())
            previewBufferThread.startThread (juce::Thread::Priority::low);

        return new Reader (*this, nullptr, std::make_unique<BufferingAudioReaderWrapper> (source.release(), previewBufferThread));
    }

    AudioFileCache::CachedFile* AudioFileCache::findFile (juce::int64 hash) const
    {
        for (auto* f : files)
            if (f->file.getHash() == hash)
                return f;

        return nullptr;
    }

    bool AudioFileCache::canBeMapped (const juce::File& f) const
    {
        auto& registry = getMappedRegistry (engine);

        for (int i = 0; i < registry.getNumKnownFormats(); ++i)
            if (registry.getKnownFormat (i)->canHandleFile (f))
                return true;

        return false;
    }

    int AudioFileCache::getNumCachedFiles() const
    {
        const juce::ScopedReadLock sl (fileListLock);
        return files.size();
    }

    bool AudioFileCache::isFileMapped (const AudioFile& file) const
    {
        const juce::ScopedReadLock sl (fileListLock);

        if (auto* cached = findFile (file.getHash()))
            return cached->isMapped();

        return false;
    }

    //==============================================================================
    void AudioFileCache::releaseAllFiles()
    {
        const juce::ScopedReadLock sl (fileListLock);

        for (auto* f : files)
            f->release();
    }

    void AudioFileCache::releaseFile (const AudioFile& file)
    {
        const juce::ScopedReadLock sl (fileListLock);

        for (auto* f : files)
            if (f->file.getHash() == file.getHash())
                f->release();
    }

    void AudioFileCache::clearOpenFailedFlag (const AudioFile& file)
    {
        const juce::ScopedReadLock sl (fileListLock);

        for (auto* f : files)
            if (f->file.getHash() == file.getHash())
                f->clearOpenFailed();
    }

    void AudioFileCache::removeUnusedReadersAndFiles()
    {
        for (auto* f : files)
            f->removeUnusedReaders();

        for (int i = files.size(); --i >= 0;)
            if (! files.getUnchecked (i)->hasReaders())
                files.remove (i);
    }

    void AudioFileCache::purgeOldFiles()
    {
        const juce::ScopedWriteLock sl (fileListLock);

        for (auto* f : files)
            f->removeUnusedReaders();

        for (int i = files.size(); --i >= 0;)
        {
            auto* f = files.getUnchecked (i);

            if (hasElapsed (f->lastUseTime.load(), unusedFileLifetimeMs) && ! f->hasReaders())
                files.remove (i);
        }
    }

    void AudioFileCache::runMapperPass()
    {
        const juce::ScopedReadLock sl (fileListLock);

        for (int i = files.size(); --i >= 0;)
        {
            if (++nextFileIndex >= files.size())
                nextFileIndex = 0;

            files.getUnchecked (nextFileIndex)->update();
        }
    }

    void AudioFileCache::runRefresherPass()
    {
        const juce::ScopedReadLock sl (fileListLock);
        juce::uint64 total = 0;

        for (auto* f : files)
        {
            f->unmapIfFileShrank();
            f->touchReadPositions();
            total += (juce::uint64) f->bytesMapped.load();
        }

        totalBytesMapped = total;
    }
}
