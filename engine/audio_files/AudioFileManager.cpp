#include "engine/audio_files/AudioFileManager.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int maxThumbnailsInMemory = 50;
    }

    AudioFileManager::AudioFileManager (Engine& e)
        : engine (e), thumbnailCache (maxThumbnailsInMemory)
    {
    }
}
