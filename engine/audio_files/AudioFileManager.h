#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace quellmark::engine
{
    class Engine;

    /** Keeps the engine's caches of audio file data; the thumbnail cache is shared
        by every thumbnail the engine draws. */
    class AudioFileManager
    {
    public:
        explicit AudioFileManager (Engine&);

        juce::AudioThumbnailCache& getAudioThumbnailCache() noexcept   { return thumbnailCache; }

        Engine& engine;

    private:
        juce::AudioThumbnailCache thumbnailCache;

        JUCE_DECLARE_NON_COPYABLE (AudioFileManager)
    };
}
