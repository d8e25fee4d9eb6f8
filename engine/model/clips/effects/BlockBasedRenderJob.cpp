#include "engine/model/clips/effects/BlockBasedRenderJob.h"

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/utilities/AudioScratchBuffer.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    BlockBasedRenderJob::BlockBasedRenderJob (Engine& e, const AudioFile& dest, const AudioFile& src,
                                              juce::int64 blockSizeToUse, double sourceLengthSeconds)
        : ClipEffectRenderJob (e, dest, src, blockSizeToUse), sourceLength (sourceLengthSeconds)
    {
    }

    BlockBasedRenderJob::~BlockBasedRenderJob()
    {
        reader.reset();
        writer.reset();

        // A render that never completed leaves no temporary file behind.
        if (tempFile != juce::File())
            AudioFile (engine, tempFile).deleteFile();
    }

    bool BlockBasedRenderJob::setUpRender()
    {
        CRASH_TRACER

        auto info = source.getInfo();

        if (info.metadata.getValue ("MetaDataSource", "None") == "AIFF")
            info.metadata.clear();

        reader.reset (engine.getAudioFileFormatManager().getReadFormats().createReaderFor (source.getFile()));

        if (reader == nullptr || reader->lengthInSamples == 0)
            return false;

        totalSamples = (juce::int64) (sourceLength * reader->sampleRate);
        position = 0;
        failed = false;

        if (tempFile == juce::File())
            tempFile = createTemporaryFileFor (destination.getFile());

        writer = std::make_unique<AudioFileWriter> (AudioFile (engine, tempFile),
                                                    engine.getAudioFileFormatManager().getWavFormat(),
                                                    getNumOutputChannels ((int) reader->numChannels),
                                                    reader->sampleRate,
                                                    juce::jmax (16, info.bitsPerSample),
                                                    info.metadata, 0);
        return writer->isOpen();
    }

    bool BlockBasedRenderJob::completeRender()
    {
        CRASH_TRACER

        reader.reset();
        writer.reset();

        bool ok = false;

        // Only a complete render may replace the destination; anything else is dropped.
        if (! failed && totalSamples > 0 && position >= totalSamples && tempFile.existsAsFile())
        {
            destination.deleteFile();
            ok = tempFile.moveFileTo (destination.getFile());
        }

        AudioFile (engine, tempFile).deleteFile();

        if (ok)
            progress = 1.0f;

        return ok;
    }

    int BlockBasedRenderJob::getNextBlockLength() const noexcept
    {
        return (int) juce::jlimit ((juce::int64) 0, blockSize, totalSamples - position);
    }

    bool BlockBasedRenderJob::readBlock (juce::AudioBuffer<float>& buffer, juce::int64 readStart, int numSamples)
    {
        if (failed || reader == nullptr || numSamples > buffer.getNumSamples())
        {
            failed = true;
            return false;
        }

        if (! reader->read (&buffer, 0, numSamples, readStart, true, true))
        {
            failed = true;
            return false;
        }

        return true;
    }

    bool BlockBasedRenderJob::writeBlock (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        if (failed || writer == nullptr || ! writer->appendBuffer (buffer, numSamples))
        {
            failed = true;
            return false;
        }

        position += numSamples;
        progress = totalSamples > 0 ? (float) juce::jmin (1.0, (double) position / (double) totalSamples) : 1.0f;
        return true;
    }

    int BlockBasedRenderJob::startNextBlock() noexcept
    {
        if (isFinished())
            return 0;

        const int n = getNextBlockLength();

        if (reader == nullptr || n <= 0)
        {
            failed = true;
            return 0;
        }

        return n;
    }

    bool BlockBasedRenderJob::processNextBlock (const std::function<void (juce::AudioBuffer<float>&, int)>& process)
    {
        const int n = startNextBlock();

        if (n == 0)
            return true;

        AudioScratchBuffer scratch ((int) reader->numChannels, n);

        if (readBlock (scratch.buffer, position, n))
        {
            if (process)
                process (scratch.buffer, n);

            writeBlock (scratch.buffer, n);
        }

        return isFinished();
    }
}
