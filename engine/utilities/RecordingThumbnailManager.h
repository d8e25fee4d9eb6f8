#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace quellmark::engine
{
    class Engine;

    /** The live thumbnails of recordings in progress, one per file, shared by every
        view that draws the recording while it grows.
    */
    class RecordingThumbnailManager
    {
    public:
        explicit RecordingThumbnailManager (Engine&);
        ~RecordingThumbnailManager();

        /** A recording's thumbnail; it leaves the manager's list when its last reference goes. */
        struct Thumbnail  : public juce::ReferenceCountedObject
        {
            using Ptr = juce::ReferenceCountedObjectPtr<Thumbnail>;

            Thumbnail (RecordingThumbnailManager&, const juce::File&);
            ~Thumbnail() override;

            RecordingThumbnailManager& manager;
            const juce::File file;
            const juce::int64 hash;
            std::unique_ptr<juce::AudioThumbnailBase> thumb;

        private:
            JUCE_DECLARE_NON_COPYABLE (Thumbnail)
        };

        /** The thumbnail of the file's recording, made when there is none yet. */
        Thumbnail::Ptr getThumbnailFor (const juce::File&);

        Engine& engine;

    private:
        juce::CriticalSection lock;
        juce::Array<Thumbnail*> thumbs;

        JUCE_DECLARE_NON_COPYABLE (RecordingThumbnailManager)
    };
}
