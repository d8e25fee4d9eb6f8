#include "engine/audio_files/AudioFile.h"

#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/utilities/Engine.h"
#include "utilities/RealTimeThreadMarker.h"

namespace quellmark::engine
{
    AudioFile::AudioFile (Engine& e)
        : engine (e)
    {
    }

    AudioFile::AudioFile (Engine& e, const juce::File& f)
        : engine (e), file (f), hash (f.getFullPathName().hashCode64())
    {
    }

    AudioFile& AudioFile::operator= (const AudioFile& other)
    {
        file = other.file;
        hash = other.hash;
        return *this;
    }

    AudioFileInfo AudioFile::getInfo() const
    {
        QUELLMARK_ASSERT_NOT_REALTIME_THREAD
        if (isNull())
            return AudioFileInfo (engine);

        return engine.getAudioFileManager().getInfo (*this);
    }

    juce::int64 AudioFile::getLengthInSamples() const       { return getInfo().lengthInSamples; }
    int AudioFile::getNumChannels() const                   { return getInfo().numChannels; }
    double AudioFile::getSampleRate() const                 { return getInfo().sampleRate; }
    int AudioFile::getBitsPerSample() const                 { return getInfo().bitsPerSample; }
    juce::StringPairArray AudioFile::getMetadata() const    { return getInfo().metadata; }
    juce::AudioFormat* AudioFile::getFormat() const         { return getInfo().format; }

    double AudioFile::getLength() const
    {
        const auto info = getInfo();
        return info.sampleRate > 0 ? (double) info.lengthInSamples / info.sampleRate : 0.0;
    }

    void AudioFile::releaseBeforeRemoving() const
    {
        auto& manager = engine.getAudioFileManager();
        manager.checkFileForChangesAsync (*this);
        manager.releaseFile (*this);
    }

    bool AudioFile::moveToTrash() const
    {
        releaseBeforeRemoving();
        return file.moveToTrash();
    }

    bool AudioFile::deleteFile() const
    {
        // juce::File::deleteFile calls a missing file deleted; here it was not.
        const bool existed = file.exists();
        releaseBeforeRemoving();
        return file.deleteFile() && existed;
    }

    bool AudioFile::deleteFiles (Engine& engine, const juce::Array<juce::File>& files)
    {
        bool allDeleted = true;

        for (const auto& f : files)
            if (! AudioFile (engine, f).deleteFile())
                allDeleted = false;

        return allDeleted;
    }
}
