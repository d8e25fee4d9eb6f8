#include "engine/utilities/RecordingThumbnailManager.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/UIBehaviour.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int sourceSamplesPerThumbnailSample = 1024;
    }

    RecordingThumbnailManager::Thumbnail::Thumbnail (RecordingThumbnailManager& m, const juce::File& f)
        : manager (m), file (f), hash (f.getFullPathName().hashCode64())
    {
        auto& engine = manager.engine;
        thumb = engine.getUIBehaviour().createAudioThumbnail (sourceSamplesPerThumbnailSample,
                                                              engine.getAudioFileFormatManager().getReadFormats(),
                                                              engine.getAudioFileManager().getAudioThumbnailCache());
    }

    RecordingThumbnailManager::Thumbnail::~Thumbnail()
    {
        const juce::ScopedLock sl (manager.lock);
        manager.thumbs.removeAllInstancesOf (this);
    }

    //==============================================================================
    RecordingThumbnailManager::RecordingThumbnailManager (Engine& e)
        : engine (e)
    {
    }

    RecordingThumbnailManager::~RecordingThumbnailManager()
    {
        // Every thumbnail holds a reference to this manager, so none may outlive it.
        jassert (thumbs.isEmpty());
    }

    RecordingThumbnailManager::Thumbnail::Ptr RecordingThumbnailManager::getThumbnailFor (const juce::File& file)
    {
        const juce::ScopedLock sl (lock);

        for (auto* t : thumbs)
            if (t->file == file && t->getReferenceCount() > 0)
                return t;

        Thumbnail::Ptr t (new Thumbnail (*this, file));
        thumbs.add (t.get());
        return t;
    }
}
