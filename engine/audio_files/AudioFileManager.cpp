#include "engine/audio_files/AudioFileManager.h"

#include "engine/audio_files/AudioFileCache.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioProxyGenerator.h"
#include "engine/audio_files/QuellmarkThumbnailCache.h"
#include "engine/audio_files/SmartThumbnail.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "utilities/FileWatcher.h"

#include <typeinfo>

namespace quellmark::engine
{
    namespace
    {
        juce::uint64 fnv1a (const juce::uint8* data, size_t size) noexcept
        {
            juce::uint64 hash = 0xcbf29ce484222325ull;

            for (size_t i = 0; i < size; ++i)
            {
                hash ^= data[i];
                hash *= 0x100000001b3ull;
            }

            return hash;
        }

        // In milliseconds even where juce::File only gives whole seconds, so that two
        // writes within a second are told apart.
        juce::int64 getModificationTimeMs (const juce::File& f)
        {
            return quellmark_utilities::FileWatcher::getLastWriteTime (f);
        }
    }

    AudioFileManager::AudioFileManager (Engine& e)
        : engine (e),
          proxyGenerator (std::make_unique<AudioProxyGenerator> (e)),
          cache (std::make_unique<AudioFileCache> (e)),
          thumbnailCache (std::make_unique<QuellmarkThumbnailCache> (*this)),
          engineRef (&e)
    {
    }

    AudioFileManager::~AudioFileManager()
    {
        cancelPendingUpdate();

        {
            const CrashTraceScope trace (__FILE__, "AudioFileManager::clearFiles", __LINE__, nullptr);
            const juce::ScopedLock sl (lock);
            knownFiles.clear();
        }
    }

    //==============================================================================
    AudioFileInfo AudioFileManager::readInfo (const AudioFile& file) const
    {
        // Taken before the file is read, so that a write during the read counts as a change.
        const juce::Time modificationTime (getModificationTimeMs (file.getFile()));

        auto info = readInfoFromFile (file);
        info.fileModificationTime = modificationTime;
        return info;
    }

    AudioFileInfo AudioFileManager::readInfoFromFile (const AudioFile& file) const
    {
        if (file.getHash() != 0)
        {
            auto& registry = engine.getAudioFileFormatManager().getReadFormats();

            for (int i = 0; i < registry.getNumKnownFormats(); ++i)
            {
                auto* format = registry.getKnownFormat (i);

                if (! format->canHandleFile (file.getFile()))
                    continue;

                auto stream = std::make_unique<juce::FileInputStream> (file.getFile());

                if (! stream->openedOk())
                    break;

                if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (stream.get(), true) })
                {
                    stream.release();
                    return AudioFileInfo (file, reader.get(), format);
                }

                // createReaderFor deletes the stream when it fails.
                stream.release();
            }

            AudioFileInfo unread (file, nullptr, nullptr);
            unread.readError = engine.getAudioFileFormatManager().checkFileCanBeRead (file.getFile()).getErrorMessage();
            return unread;
        }

        return AudioFileInfo (file, nullptr, nullptr);
    }

    bool AudioFileManager::updateIfChanged (KnownFile& known) const
    {
        if (known.info.wasRead
             && getModificationTimeMs (known.file.getFile()) == known.info.fileModificationTime.toMilliseconds())
            return false;

        known.info = readInfo (known.file);
        return true;
    }

    AudioFileInfo AudioFileManager::getInfo (const AudioFile& file)
    {
        if (file.isNull())
            return AudioFileInfo (engine);

        const juce::ScopedLock sl (lock);
        auto& known = knownFiles[file.getHash()];

        if (known == nullptr)
            known.reset (new KnownFile { file, readInfo (file) });

        return known->info;
    }

    //==============================================================================
    void AudioFileManager::checkFileForChanges (const AudioFile& file)
    {
        bool changed = false;

        {
            const juce::ScopedLock sl (lock);
            auto found = knownFiles.find (file.getHash());

            if (found != knownFiles.end())
                changed = updateIfChanged (*found->second);
        }

        if (! changed)
            return;

        releaseFile (file);

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            callListeners (file);
        }
        else
        {
            juce::MessageManager::callAsync ([weakEngine = engineRef, file]
            {
                if (auto* e = weakEngine.get())
                    e->getAudioFileManager().callListeners (file);
            });
        }
    }

    void AudioFileManager::checkFileForChangesAsync (const AudioFile& file)
    {
        {
            const juce::ScopedLock sl (lock);

            if (std::none_of (filesToCheck.begin(), filesToCheck.end(),
                              [&] (const AudioFile& f) { return f.getHash() == file.getHash(); }))
                filesToCheck.push_back (file);
        }

        triggerAsyncUpdate();
    }

    void AudioFileManager::handleAsyncUpdate()
    {
        AudioFile file (engine);

        {
            const juce::ScopedLock sl (lock);

            if (filesToCheck.empty())
                return;

            file = filesToCheck.back();
            filesToCheck.pop_back();

            if (! filesToCheck.empty())
                triggerAsyncUpdate();
        }

        if (file.getHash() != 0)
            checkFileForChanges (file);
    }

    void AudioFileManager::checkAllFilesForChanges()
    {
        std::vector<AudioFile> changed;

        {
            const juce::ScopedLock sl (lock);

            for (auto& [hash, known] : knownFiles)
                if (updateIfChanged (*known))
                    changed.push_back (known->file);
        }

        for (auto& file : changed)
        {
            releaseFile (file);
            callListeners (file);
        }
    }

    void AudioFileManager::forceFileUpdate (const AudioFile& file)
    {
        const juce::ScopedLock sl (lock);
        auto found = knownFiles.find (file.getHash());

        if (found == knownFiles.end())
            return;

        found->second->info = readInfo (file);
        releaseFile (file);
        callListeners (file);
    }

    void AudioFileManager::validateFile (const AudioFile& file, bool updateInfo)
    {
        if (updateInfo)
        {
            getInfo (file);
            forceFileUpdate (file);
        }

        cache->clearOpenFailedFlag (file);
    }

    void AudioFileManager::releaseFile (const AudioFile& file)
    {
        cache->releaseFile (file);

        const juce::ScopedLock sl (thumbnailLock);

        for (auto* thumb : smartThumbnails)
            if (thumb->getAudioFile().getHash() == file.getHash())
                thumb->releaseFile();
    }

    void AudioFileManager::releaseAllFiles()
    {
        cache->releaseAllFiles();

        const juce::ScopedLock sl (thumbnailLock);

        for (auto* thumb : smartThumbnails)
            thumb->releaseFile();
    }

    //==============================================================================
    void AudioFileManager::callListeners (const AudioFile& file)
    {
        std::set<juce::uint64> kinds;

        {
            const juce::ScopedLock sl (thumbnailLock);
            kinds = thumbnailKinds;
        }

        for (auto kind : kinds)
            thumbnailCache->removeThumb (getThumbnailKey (file.getHash(), kind));

        const juce::ScopedLock sl (thumbnailLock);

        for (auto* thumb : smartThumbnails)
            if (thumb->getAudioFile().getHash() == file.getHash())
                thumb->audioFileChanged();
    }

    juce::AudioThumbnailCache& AudioFileManager::getAudioThumbnailCache() noexcept
    {
        return *thumbnailCache;
    }

    juce::uint64 AudioFileManager::getThumbnailKind (const juce::AudioThumbnailBase& thumb)
    {
        const juce::String name (typeid (thumb).name());
        return fnv1a (reinterpret_cast<const juce::uint8*> (name.toRawUTF8()), name.getNumBytesAsUTF8());
    }

    AudioFileManager::ThumbnailLocation AudioFileManager::getThumbnailLocation (const juce::AudioThumbnailBase& inner)
    {
        {
            const juce::ScopedLock sl (thumbnailMapLock);
            auto found = innerThumbnails.find (&inner);

            if (found != innerThumbnails.end())
            {
                auto& smart = *found->second;

                if (auto* edit = smart.getEdit())
                    return { edit->getTempDirectory (false), smart.getAudioFile().getFile() };

                return { thumbnailCache->getDefaultThumbnailFolder(), smart.getAudioFile().getFile() };
            }
        }

        return { thumbnailCache->getDefaultThumbnailFolder(), {} };
    }

    void AudioFileManager::addSmartThumbnail (SmartThumbnail& smart, const juce::AudioThumbnailBase& inner)
    {
        const auto kind = getThumbnailKind (inner);

        {
            const juce::ScopedLock sl (thumbnailLock);
            smartThumbnails.addIfNotAlreadyThere (&smart);
            thumbnailKinds.insert (kind);
        }

        const juce::ScopedLock sl (thumbnailMapLock);
        innerThumbnails[&inner] = &smart;
    }

    void AudioFileManager::removeSmartThumbnail (SmartThumbnail& smart)
    {
        {
            const juce::ScopedLock sl (thumbnailMapLock);

            for (auto i = innerThumbnails.begin(); i != innerThumbnails.end();)
                i = i->second == &smart ? innerThumbnails.erase (i) : std::next (i);
        }

        const juce::ScopedLock sl (thumbnailLock);
        smartThumbnails.removeAllInstancesOf (&smart);
    }

    void AudioFileManager::addThumbnailKind (juce::uint64 kindHash)
    {
        const juce::ScopedLock sl (thumbnailLock);
        thumbnailKinds.insert (kindHash);
    }

    juce::int64 AudioFileManager::getThumbnailKey (juce::int64 fileHash, juce::uint64 kindHash) noexcept
    {
        juce::uint8 kindBytes[8];

        for (int i = 0; i < 8; ++i)
            kindBytes[i] = (juce::uint8) (kindHash >> (8 * i));

        const auto h = (juce::uint64) fileHash;
        const auto t = fnv1a (kindBytes, sizeof (kindBytes));
        return (juce::int64) (h ^ (t + 0x9e3779b9ull + (h << 6) + (h >> 2)));
    }
}
