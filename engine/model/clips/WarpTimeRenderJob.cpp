#include "engine/model/clips/WarpTimeRenderJob.h"
#include "engine/audio_files/AudioFileCache.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioFileWriter.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "engine/model/edit/Edit.h"
#include "engine/utilities/AudioFifo.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"

#include <cmath>
#include "engine/utilities/identifiers/ClipIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int warpRenderBlockSize = 1024;

        /** Collects rendered audio and writes it in whole blocks, keeping the progress. */
        struct BlockWriter
        {
            BlockWriter (AudioFileWriter& w, int numChannels, juce::int64 totalSamples,
                         juce::ThreadPoolJob* job, std::atomic<float>& p)
                : writer (w), block (numChannels, warpRenderBlockSize), stopCheck (job), progress (p),
                  numBlocks (juce::jmax ((juce::int64) 1, (totalSamples + warpRenderBlockSize - 1) / warpRenderBlockSize))
            {
            }

            /** False when the render must end: a write failed or the job is stopping. */
            bool add (const juce::AudioBuffer<float>& source, int startSample, int numSamples)
            {
                while (numSamples > 0)
                {
                    const int n = juce::jmin (numSamples, warpRenderBlockSize - filled);

                    for (int ch = 0; ch < block.getNumChannels(); ++ch)
                        block.copyFrom (ch, filled, source, juce::jmin (ch, source.getNumChannels() - 1), startSample, n);

                    filled += n;
                    startSample += n;
                    numSamples -= n;

                    if (filled == warpRenderBlockSize && ! writeBlock())
                        return false;
                }

                return true;
            }

            bool addSilence (juce::int64 numSamples)
            {
                juce::AudioBuffer<float> silence (block.getNumChannels(), warpRenderBlockSize);
                silence.clear();

                while (numSamples > 0)
                {
                    const int n = (int) juce::jmin ((juce::int64) warpRenderBlockSize, numSamples);

                    if (! add (silence, 0, n))
                        return false;

                    numSamples -= n;
                }

                return true;
            }

            bool finish()
            {
                return filled == 0 || writeBlock();
            }

            bool writeBlock()
            {
                if (! writer.appendBuffer (block, filled))
                    return false;

                filled = 0;
                ++blocksWritten;
                progress = juce::jlimit (0.0f, 1.0f, (float) ((double) blocksWritten / (double) numBlocks));
                return ! (stopCheck != nullptr && stopCheck->shouldExit());
            }

            AudioFileWriter& writer;
            juce::AudioBuffer<float> block;
            juce::ThreadPoolJob* stopCheck;
            std::atomic<float>& progress;
            const juce::int64 numBlocks;
            juce::int64 blocksWritten = 0;
            int filled = 0;
        };

        /** A stretch of the output and the stretch of the source it plays. */
        struct Segment
        {
            juce::int64 outStart, outEnd, sourceStart, sourceEnd;
        };

        bool copySource (juce::AudioFormatReader& reader, const Segment& s, BlockWriter& out)
        {
            juce::AudioBuffer<float> buffer ((int) reader.numChannels, warpRenderBlockSize);

            for (auto pos = s.sourceStart; pos < s.sourceEnd;)
            {
                const int n = (int) juce::jmin ((juce::int64) warpRenderBlockSize, s.sourceEnd - pos);

                // Reads before the start or past the end of the file give silence.
                reader.read (&buffer, 0, n, pos, true, true);

                if (! out.add (buffer, 0, n))
                    return false;

                pos += n;
            }

            return true;
        }

        bool stretchSource (juce::AudioFormatReader& reader, const Segment& s, BlockWriter& out,
                            TimeStretcher::Mode mode, const TimeStretcher::ElastiqueProOptions& options)
        {
            const int numChannels = (int) reader.numChannels;
            const auto sourceLength = s.sourceEnd - s.sourceStart;
            auto remaining = s.outEnd - s.outStart;

            TimeStretcher stretcher;
            stretcher.initialise (reader.sampleRate, warpRenderBlockSize, numChannels, mode, options, false);

            if (! stretcher.isInitialised()
                 || ! stretcher.setSpeedAndPitch ((double) remaining / (double) sourceLength, 0.0f))
                return false;

            const int maxNeeded = juce::jmax (warpRenderBlockSize, stretcher.getMaxFramesNeeded());
            AudioFifo input (numChannels, maxNeeded * 2), output (numChannels, warpRenderBlockSize * 4);
            juce::AudioBuffer<float> inBuffer (numChannels, maxNeeded), outBuffer (numChannels, warpRenderBlockSize);
            auto pos = s.sourceStart;

            while (remaining > 0)
            {
                if (const int ready = output.getNumReady(); ready > 0)
                {
                    const int n = (int) juce::jmin ((juce::int64) ready, remaining);
                    output.readAudio (outBuffer, 0, n);

                    if (! out.add (outBuffer, 0, n))
                        return false;

                    remaining -= n;

                    // What the stretcher gives past the segment's length is dropped.
                    if (remaining == 0)
                        break;

                    continue;
                }

                const int needed = stretcher.getFramesNeeded();

                // Asking for no input means the stretcher holds enough for a block of its
                // own; only once the source is used up is the rest flushed out.
                if (pos < s.sourceEnd && needed >= 0 && needed <= maxNeeded)
                {
                    if (needed > 0)
                    {
                        const int fromSource = (int) juce::jmin ((juce::int64) needed, s.sourceEnd - pos);
                        inBuffer.clear();
                        reader.read (&inBuffer, 0, fromSource, pos, true, true);
                        pos += fromSource;
                        input.writeFromBuffer (inBuffer, 0, needed);
                    }

                    stretcher.processData (input, needed, output);
                    continue;
                }

                const int flushed = stretcher.flush (outBuffer.getArrayOfWritePointers());

                // A stretcher with nothing more to give leaves the rest of the segment silent.
                if (flushed <= 0)
                    return out.addSilence (remaining);

                output.writeFromBuffer (outBuffer, 0, flushed);
            }

            return true;
        }
    }

    //==============================================================================
    TimeStretcher::Mode WarpTimeRenderJob::RenderingInfo::getModeToUse (int storedMode) noexcept
    {
        if (storedMode == TimeStretcher::disabled || storedMode == TimeStretcher::melodyne)
            return TimeStretcher::elastiquePro;

        return static_cast<TimeStretcher::Mode> (storedMode);
    }

    bool WarpTimeRenderJob::RenderingInfo::render (juce::AudioFormatReader& reader, AudioFileWriter& writer,
                                                   juce::ThreadPoolJob* stopCheck, std::atomic<float>& progress) const
    {
        CRASH_TRACER

        const double rate = reader.sampleRate;

        if (rate <= 0.0 || reader.numChannels == 0)
            return false;

        auto toSamples = [rate] (double seconds) { return (juce::int64) std::llround (seconds * rate); };

        // Piecewise linear from warp time to source time, following the markers and
        // running on at the original speed before the first and after the last.
        struct Span { double warpStart, warpEnd, sourceStart, sourceEnd; };
        std::vector<Span> spans;
        const double start = timeRange.getStart().inUnits(), end = timeRange.getEnd().inUnits();

        if (markers.empty())
        {
            spans.push_back ({ start, end, start, end });
        }
        else
        {
            const auto& first = markers.front();
            const auto& last = markers.back();
            const double firstWarp = first.warpTime.inUnits(), lastWarp = last.warpTime.inUnits();

            if (start < firstWarp)
                spans.push_back ({ start, firstWarp, first.sourceTime.inUnits() - (firstWarp - start), first.sourceTime.inUnits() });

            for (size_t i = 0; i + 1 < markers.size(); ++i)
                spans.push_back ({ markers[i].warpTime.inUnits(), markers[i + 1].warpTime.inUnits(),
                                   markers[i].sourceTime.inUnits(), markers[i + 1].sourceTime.inUnits() });

            if (lastWarp < end)
                spans.push_back ({ lastWarp, end, last.sourceTime.inUnits(), last.sourceTime.inUnits() + (end - lastWarp) });
        }

        const auto totalSamples = toSamples (end) - toSamples (start);
        BlockWriter out (writer, (int) reader.numChannels, totalSamples, stopCheck, progress);

        for (auto& span : spans)
        {
            const double warpStart = juce::jmax (span.warpStart, start);
            const double warpEnd = juce::jmin (span.warpEnd, end);

            if (warpEnd <= warpStart)
                continue;

            const double slope = (span.sourceEnd - span.sourceStart) / (span.warpEnd - span.warpStart);
            auto sourceAt = [&] (double w) { return span.sourceStart + (w - span.warpStart) * slope; };

            const Segment segment { toSamples (warpStart), toSamples (warpEnd),
                                    toSamples (sourceAt (warpStart)), toSamples (sourceAt (warpEnd)) };

            const auto outLength = segment.outEnd - segment.outStart;
            const auto sourceLength = segment.sourceEnd - segment.sourceStart;
            bool ok = true;

            if (outLength <= 0)
                continue;

            if (sourceLength <= 0)
                ok = out.addSilence (outLength);
            else if (sourceLength == outLength)
                ok = copySource (reader, segment, out);
            else
                ok = stretchSource (reader, segment, out, mode, options);

            if (! ok)
                return false;
        }

        if (! out.finish())
            return false;

        progress = 1.0f;
        return true;
    }

    //==============================================================================
    WarpTimeRenderJob::WarpTimeRenderJob (AudioClipBase& clip, const juce::File& source, const AudioFile& dest)
        : RenderManager::Job (clip.edit.engine, dest),
          sourceFile (clip.edit.engine, source)
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (auto wtm = clip.getWarpTimeManager())
        {
            auto info = std::make_unique<RenderingInfo>();

            for (auto* m : wtm->getMarkers())
                info->markers.push_back ({ m->sourceTime.get(), m->warpTime.get() });

            std::stable_sort (info->markers.begin(), info->markers.end(),
                              [] (const auto& a, const auto& b) { return a.warpTime < b.warpTime; });

            info->timeRange = { TimePosition(), wtm->getWarpEndMarkerTime() };
            info->speedRatio = 1.0;
            info->mode = RenderingInfo::getModeToUse (static_cast<int> (clip.state[IDs::elastiqueMode]));
            renderingInfo = std::move (info);
        }
    }

    WarpTimeRenderJob::~WarpTimeRenderJob() = default;

    bool WarpTimeRenderJob::renderNextBlock()
    {
        CRASH_TRACER

        if (renderingInfo != nullptr)
        {
            juce::TemporaryFile temp (destination.getFile(), juce::TemporaryFile::useHiddenFile);

            completed = renderToFile (temp.getFile()) && replaceDestinationWith (temp);

            // On failure the temporary file goes with `temp`: the source is never stored
            // under the destination's name in place of its warped copy.
        }

        engine.getAudioFileManager().checkFileForChangesAsync (destination);
        return true;
    }

    bool WarpTimeRenderJob::renderToFile (const juce::File& file)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (engine.getAudioFileFormatManager()
                                                               .getReadFormats().createReaderFor (sourceFile.getFile()));

        if (reader == nullptr)
            return false;

        auto metadata = reader->metadataValues;

        if (metadata.getValue ("MetaDataSource", "None") == "AIFF")
            metadata.clear();

        bool ok = false;

        {
            const AudioFile tempFile (engine, file);
            AudioFileWriter::Ptr writer (new AudioFileWriter (tempFile, engine.getAudioFileFormatManager().getWavFormat(),
                                                              (int) reader->numChannels, reader->sampleRate,
                                                              juce::jmax (16, (int) reader->bitsPerSample),
                                                              metadata, 0));

            if (writer->isOpen())
                ok = renderingInfo->render (*reader, *writer, this, progress);

            writer->closeForWriting();
        }

        return ok;
    }
}
