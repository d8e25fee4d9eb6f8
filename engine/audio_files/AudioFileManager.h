#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_events/juce_events.h>

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/AudioFileInfo.h"

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace quellmark::engine
{
    class AudioFileCache;
    class AudioProxyGenerator;
    class Engine;
    class QuellmarkThumbnailCache;
    class SmartThumbnail;

    //==============================================================================
    /**
        The engine's memory of the audio files it has looked at: each file's
        information, read once and kept by the hash of its path, and the check for
        files changed on disk, which lets every reader go of a changed file and drops
        its thumbnails. It owns the engine's audio file cache, the proxy generator
        and the thumbnail cache.

        Its lock comes before the cache's file-list lock: the cache never asks for a
        file's information while it holds that.
    */
    class AudioFileManager  : private juce::AsyncUpdater
    {
    public:
        explicit AudioFileManager (Engine&);
        ~AudioFileManager() override;

        //==============================================================================
        /** The file's information, read from the file the first time it is asked for. */
        AudioFileInfo getInfo (const AudioFile&);

        /** Re-reads a known file's information when its modification time moved or it
            couldn't be read before; a changed file is released and its listeners told.
            A file never asked about is left alone. */
        void checkFileForChanges (const AudioFile&);

        /** Queues the file for checkFileForChanges on the message thread; a file queued
            twice before its turn is checked once. */
        void checkFileForChangesAsync (const AudioFile&);

        /** Checks every known file on the calling thread. */
        void checkAllFilesForChanges();

        /** Treats a known file as changed even if its modification time hasn't moved. */
        void forceFileUpdate (const AudioFile&);

        /** Lets the cache try the file again at once; with updateInfo set the file's
            information is also read again and its listeners told. */
        void validateFile (const AudioFile&, bool updateInfo);

        /** Makes every reader let go of the file; call it before the file is
            overwritten, moved or deleted. */
        void releaseFile (const AudioFile&);

        /** Makes every reader let go of every file. */
        void releaseAllFiles();

        /** Tells whatever shows the file's content that it changed. */
        void callListeners (const AudioFile&);

        //==============================================================================
        AudioFileCache& getAudioFileCache() noexcept                 { return *cache; }
        AudioProxyGenerator& getProxyGenerator() noexcept            { return *proxyGenerator; }
        juce::AudioThumbnailCache& getAudioThumbnailCache() noexcept;
        QuellmarkThumbnailCache& getThumbnailCache() noexcept        { return *thumbnailCache; }

        /** Registers a kind of thumbnail (a hash of the thumbnail class) whose cached
            data is dropped when a file changes. */
        void addThumbnailKind (juce::uint64 kindHash);

        /** The key under which a thumbnail of a kind keeps the data of a file. */
        static juce::int64 getThumbnailKey (juce::int64 fileHash, juce::uint64 kindHash) noexcept;

        /** The kind of a thumbnail implementation: a hash of its class's name, which
            keeps the data of different implementations of the same file apart. */
        static juce::uint64 getThumbnailKind (const juce::AudioThumbnailBase&);

        /** Where a thumbnail's data file goes, and the audio file it shows when a
            smart thumbnail wraps it (empty otherwise). */
        struct ThumbnailLocation
        {
            juce::File folder;
            juce::File audioFile;
        };

        /** Called by the thumbnail cache's storage hooks, on the thread that computes
            thumbnails. */
        ThumbnailLocation getThumbnailLocation (const juce::AudioThumbnailBase& innerThumbnail);

        /** A smart thumbnail enters and leaves the registries that file changes reach. */
        void addSmartThumbnail (SmartThumbnail&, const juce::AudioThumbnailBase& innerThumbnail);
        void removeSmartThumbnail (SmartThumbnail&);

        Engine& engine;

    private:
        struct KnownFile
        {
            AudioFile file;
            AudioFileInfo info;
        };

        // Destroyed in reverse: the thumbnail registries, the thumbnail cache, then the
        // cache, then the generator.
        std::unique_ptr<AudioProxyGenerator> proxyGenerator;
        std::unique_ptr<AudioFileCache> cache;
        std::unique_ptr<QuellmarkThumbnailCache> thumbnailCache;

        juce::CriticalSection lock;
        std::unordered_map<juce::int64, std::unique_ptr<KnownFile>> knownFiles;
        std::vector<AudioFile> filesToCheck;

        // Guards the live smart thumbnails and the kinds, and is held while they are told
        // of a change.
        juce::CriticalSection thumbnailLock;
        juce::Array<SmartThumbnail*> smartThumbnails;
        std::set<juce::uint64> thumbnailKinds;

        // The map from inner thumbnails to their smart thumbnails has a lock of its own that
        // is never held while a thumbnail is called: the storage hooks look it up while the
        // thumbnail thread is busy, and clearing a thumbnail under thumbnailLock waits for
        // that thread, so one shared lock could deadlock.
        juce::CriticalSection thumbnailMapLock;
        std::map<const juce::AudioThumbnailBase*, SmartThumbnail*> innerThumbnails;

        juce::WeakReference<Engine> engineRef;

        AudioFileInfo readInfo (const AudioFile&) const;
        AudioFileInfo readInfoFromFile (const AudioFile&) const;
        bool updateIfChanged (KnownFile&) const;
        void handleAsyncUpdate() override;

        JUCE_DECLARE_NON_COPYABLE (AudioFileManager)
    };
}
