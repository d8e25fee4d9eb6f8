#include "engine/audio_files/QuellmarkThumbnailCache.h"

#include "engine/audio_files/AudioFileManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/TemporaryFileManager.h"
#include "utilities/FileWatcher.h"

namespace quellmark::engine
{
    QuellmarkThumbnailCache::QuellmarkThumbnailCache (AudioFileManager& m)
        : juce::AudioThumbnailCache (maxThumbnailsInMemory),
          manager (m)
    {
    }

    juce::String QuellmarkThumbnailCache::getThumbnailFileName (juce::int64 key)
    {
        return "thumbnail_" + juce::String::toHexString (key) + ".thumb";
    }

    juce::File QuellmarkThumbnailCache::getDefaultThumbnailFolder() const
    {
        return manager.engine.getTemporaryFileManager().getTempDirectory().getChildFile ("thumbnails");
    }

    //==============================================================================
    void QuellmarkThumbnailCache::saveNewlyFinishedThumbnail (const juce::AudioThumbnailBase& thumb, juce::int64 key)
    {
        const auto location = manager.getThumbnailLocation (thumb);
        const auto file = location.folder.getChildFile (getThumbnailFileName (key));

        // An old file that can't be removed is left as it is rather than half overwritten.
        if (! file.deleteFile())
            return;

        if (location.folder.createDirectory().failed())
            return;

        {
            juce::FileOutputStream out (file, writeBufferSize);

            if (! out.openedOk())
                return;

            thumb.saveTo (out);
            out.flush();

            if (out.getStatus().wasOk())
                return;
        }

        // A short write would later be read back as a thumbnail of silence.
        file.deleteFile();
    }

    bool QuellmarkThumbnailCache::loadNewThumb (juce::AudioThumbnailBase& thumb, juce::int64 key)
    {
        const auto location = manager.getThumbnailLocation (thumb);
        const auto file = location.folder.getChildFile (getThumbnailFileName (key));

        if (location.audioFile != juce::File())
        {
            using quellmark_utilities::FileWatcher;

            if (FileWatcher::getLastWriteTime (file) + staleMarginMs < FileWatcher::getLastWriteTime (location.audioFile))
            {
                file.deleteFile();
                return false;
            }
        }

        juce::FileInputStream in (file);
        return in.openedOk() && thumb.loadFrom (in);
    }
}
