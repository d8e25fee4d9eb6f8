#pragma once

#include "engine/model/clips/effects/ClipEffect.h"
#include "engine/audio_files/AudioFileWriter.h"

#include <functional>
#include <memory>

namespace quellmark::engine
{
    //==============================================================================
    /**
        The base of the effect jobs that read the source directly and write a processed
        copy block by block. setUpRender opens a reader of the source and a writer on a
        temporary file beside the destination; each subclass supplies renderNextBlock.

        Any failed read or write marks the job failed: completeRender then deletes the
        temporary file and reports failure, leaving the destination as it was. Only a
        complete render (every sample up to totalSamples written) is moved over the
        destination.
    */
    class BlockBasedRenderJob  : public ClipEffect::ClipEffectRenderJob
    {
    public:
        BlockBasedRenderJob (Engine&, const AudioFile& destination, const AudioFile& source,
                             juce::int64 blockSize, double sourceLengthSeconds);
        ~BlockBasedRenderJob() override;

        bool setUpRender() override;
        bool completeRender() override;

        /** Whether a read or write has failed. */
        bool hasFailed() const noexcept                         { return failed; }

    protected:
        /** The destination's channel count for a source of this many channels. */
        virtual int getNumOutputChannels (int numSourceChannels) const    { return numSourceChannels; }

        /** The length of the next block: blockSize, or what is left. */
        int getNextBlockLength() const noexcept;

        /** The length of the block to render now, or 0 when there is nothing to do: the
            job is finished, or it has just failed because its source can't be read. */
        int startNextBlock() noexcept;

        /** Reads numSamples from readStart into the buffer's first samples; marks the job
            failed and returns false when the read fails. */
        bool readBlock (juce::AudioBuffer<float>&, juce::int64 readStart, int numSamples);

        /** Appends the buffer's first numSamples, then advances position and progress;
            marks the job failed and returns false when the write fails. */
        bool writeBlock (const juce::AudioBuffer<float>&, int numSamples);

        /** The common block step: reads the next block from the current position into a
            scratch buffer of the reader's channels, lets process change it in place,
            writes it. Returns true when the job has finished (done or failed). */
        bool processNextBlock (const std::function<void (juce::AudioBuffer<float>&, int numSamples)>& process);

        /** True once everything is written or something failed. */
        bool isFinished() const noexcept                        { return failed || position >= totalSamples; }

        /** For subclasses that write in their own way: the output is complete. */
        void markComplete() noexcept                            { position = totalSamples; }
        void markFailed() noexcept                              { failed = true; }

        /** The file being written; it becomes the destination on success. */
        const juce::File& getTemporaryFile() const noexcept     { return tempFile; }

        std::unique_ptr<juce::AudioFormatReader> reader;
        std::unique_ptr<AudioFileWriter> writer;
        const double sourceLength;
        juce::int64 position = 0, totalSamples = 0;

    private:
        juce::File tempFile;
        bool failed = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlockBasedRenderJob)
    };
}
