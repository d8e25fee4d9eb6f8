#include "engine/audio_files/AudioFileWriter.h"

#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioFileUtils.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    AudioFileWriter::AudioFileWriter (const AudioFile& f, juce::AudioFormat* format, int numChannels, double sampleRate,
                                      int bitsPerSample, const juce::StringPairArray& metadata, int qualityOptionIndex)
        : file (f)
    {
        file.engine.getAudioFileManager().releaseFile (file);

        if (format == nullptr || file.isNull())
            return;

        if (file.getFile().getParentDirectory().createDirectory())
        {
            auto newWriter = AudioFileUtils::createWriterFor (*format, file.getFile(), sampleRate, numChannels,
                                                              bitsPerSample, metadata, qualityOptionIndex);

            const juce::ScopedLock sl (writerLock);
            writer = std::move (newWriter);
        }
    }

    AudioFileWriter::~AudioFileWriter()
    {
        closeForWriting();
    }

    bool AudioFileWriter::isOpen() const
    {
        const juce::ScopedLock sl (writerLock);
        return writer != nullptr;
    }

    int AudioFileWriter::getNumChannels() const
    {
        const juce::ScopedLock sl (writerLock);
        return writer != nullptr ? (int) writer->getNumChannels() : 0;
    }

    double AudioFileWriter::getSampleRate() const
    {
        const juce::ScopedLock sl (writerLock);
        return writer != nullptr ? writer->getSampleRate() : 0.0;
    }

    bool AudioFileWriter::appendBuffer (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        const juce::ScopedLock sl (writerLock);

        if (writer == nullptr)
            return false;

        numSamples = juce::jmax (0, juce::jmin (numSamples, buffer.getNumSamples()));
        const auto numChannels = (int) writer->getNumChannels();

        if (buffer.getNumChannels() < numChannels)
        {
            // Format writers read one array per channel: give the missing ones silence.
            juce::AudioBuffer<float> padded (numChannels, numSamples);
            padded.clear();

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                padded.copyFrom (ch, 0, buffer, ch, 0, numSamples);

            if (! writer->writeFromAudioSampleBuffer (padded, 0, numSamples))
                return false;
        }
        else if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
        {
            return false;
        }

        samplesUntilFlush -= numSamples;

        if (samplesUntilFlush <= 0)
        {
            samplesUntilFlush = samplesPerFlush;
            writer->flush();
        }

        return true;
    }

    bool AudioFileWriter::writeFromAudioReader (juce::AudioFormatReader& reader, juce::int64 startSample, juce::int64 numSamples)
    {
        const juce::ScopedLock sl (writerLock);
        return writer != nullptr && writer->writeFromAudioReader (reader, startSample, numSamples);
    }

    void AudioFileWriter::closeForWriting()
    {
        {
            const juce::ScopedLock sl (writerLock);
            writer.reset();
        }

        if (! file.isNull())
        {
            auto& manager = file.engine.getAudioFileManager();
            manager.releaseFile (file);
            manager.checkFileForChanges (file);
        }
    }
}
