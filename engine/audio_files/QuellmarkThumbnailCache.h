#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace quellmark::engine
{
    class AudioFileManager;

    //==============================================================================
    /**
        The engine's thumbnail cache: the most recently computed thumbnails in memory,
        and every finished thumbnail in a file of its own, so that an audio file is
        analysed once and not again after the next start.

        A smart thumbnail's data lives in its edit's temporary folder; everything else
        in the "thumbnails" folder of the engine's temporary folder. A file written
        well before the audio file's last change is stale and thrown away.

        The storage hooks run on the thread that computes thumbnails (and on the
        message thread when a thumbnail is set up).
    */
    class QuellmarkThumbnailCache  : public juce::AudioThumbnailCache
    {
    public:
        explicit QuellmarkThumbnailCache (AudioFileManager&);

        static constexpr int maxThumbnailsInMemory = 50;

        /** The name of the file that keeps the data stored under a key. */
        static juce::String getThumbnailFileName (juce::int64 key);

        /** Where a thumbnail's data is kept when it belongs to no edit. */
        juce::File getDefaultThumbnailFolder() const;

        AudioFileManager& manager;

    protected:
        void saveNewlyFinishedThumbnail (const juce::AudioThumbnailBase&, juce::int64 key) override;
        bool loadNewThumb (juce::AudioThumbnailBase&, juce::int64 key) override;

    private:
        // A file counts as stale only when it is older than the audio file by more than this.
        static constexpr juce::int64 staleMarginMs = 100;
        static constexpr int writeBufferSize = 16384;

        JUCE_DECLARE_NON_COPYABLE (QuellmarkThumbnailCache)
    };
}
