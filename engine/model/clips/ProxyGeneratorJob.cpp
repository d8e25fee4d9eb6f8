#include "engine/model/clips/ProxyGeneratorJob.h"

#include "engine/audio_files/AudioFileCache.h"
#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileManager.h"
#include "engine/audio_files/AudioFileWriter.h"
#include "engine/model/clips/AudioSegmentList.h"
#include "engine/utilities/AudioFadeCurve.h"
#include "engine/utilities/AudioFifo.h"
#include "engine/utilities/AudioScratchBuffer.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr int stretchBlockSize = 1024;
        constexpr int copyBlockSize = 65536;
        constexpr int proxyReadTimeoutMs = 5000;

        /** One segment of the clip, stretched by its own stretcher and placed into the
            blocks it overlaps, with its crossfades applied. */
        class StretchSegment
        {
        public:
            StretchSegment (Engine& engine, const AudioFile& file, const AudioClipBase::ProxyRenderingInfo& info,
                            double rate, const AudioSegmentList::Segment& s)
                : segment (s), sampleRate (rate)
            {
                const auto fileInfo = file.getInfo();
                numChannels = juce::jlimit (1, 8, fileInfo.numChannels);
                outBuffer.setSize (numChannels, stretchBlockSize);
                outBuffer.clear();
                crossfadeSamples = juce::roundToInt (info.audioSegmentList->getCrossfadeLength() * sampleRate);

                reader = engine.getAudioFileManager().getAudioFileCache().createReader (file);

                if (reader == nullptr)
                    return;

                // With a loop range the reader takes the position as an offset into the
                // loop and wraps it there itself.
                if (segment.followedBySilence)
                {
                    reader->setReadPosition (segment.startSample);
                }
                else
                {
                    reader->setLoopRange (segment.startSample, juce::jmax ((juce::int64) 0, segment.lengthSample));
                    reader->setReadPosition (0);
                }

                stretcher.initialise (sampleRate, stretchBlockSize, numChannels, info.mode, info.options, false);
                // The segment's ratio is source samples per output sample; the stretcher
                // takes output length / input length.
                if (segment.stretchRatio > 0.0f)
                    stretcher.setSpeedAndPitch (1.0 / segment.stretchRatio, segment.transpose);

                const int maxNeeded = juce::jmax (stretchBlockSize, stretcher.getMaxFramesNeeded());
                inputFifo.setSize (numChannels, maxNeeded * 2);
                outputFifo.setSize (numChannels, stretchBlockSize * 4);
            }

            void renderNextBlock (juce::AudioBuffer<float>& dest, double t0, double t1)
            {
                const double segEnd = segment.start + segment.length;

                if (segment.start >= t1 || segEnd <= t0)
                    return;

                const double scale = stretchBlockSize / (t1 - t0);
                int end = stretchBlockSize;

                if (segEnd < t1)
                    end = juce::jmax (0, (int) ((segEnd - t0) * scale));

                int start = 0;

                if (segment.start > t0)
                    start = juce::jlimit (0, end, (int) ((segment.start - t0) * scale));

                int remaining = end - start;
                int destPos = start;

                while (remaining > 0)
                {
                    if (numValid - readPos <= 0)
                    {
                        fillNextBlock();

                        // Without audio from the stretcher the rest of the segment stays silent.
                        if (numValid <= 0)
                            return;

                        renderFades (numValid);
                        samplesProduced += numValid;
                        continue;
                    }

                    const int n = juce::jmin (remaining, numValid - readPos);

                    for (int k = 0; k < dest.getNumChannels(); ++k)
                    {
                        const int srcChan = juce::jmin (k, numChannels - 1);

                        if (dest.hasBeenCleared())
                            dest.copyFrom (k, destPos, outBuffer, srcChan, readPos, n);
                        else
                            dest.addFrom (k, destPos, outBuffer, srcChan, readPos, n);
                    }

                    readPos += n;
                    destPos += n;
                    remaining -= n;
                }
            }

        private:
            const AudioSegmentList::Segment& segment;
            const double sampleRate;
            TimeStretcher stretcher;
            AudioFileCache::Reader::Ptr reader;
            AudioFifo inputFifo, outputFifo;
            juce::AudioBuffer<float> outBuffer;
            int numChannels = 1, crossfadeSamples = 0, readPos = 0, numValid = 0;
            juce::int64 samplesProduced = 0;

            void fillNextBlock()
            {
                int produced = 0;

                if (reader != nullptr && stretcher.isInitialised())
                {
                    if (outputFifo.getNumReady() == 0)
                    {
                        const int needed = stretcher.getFramesNeeded();

                        if (needed < 0)
                        {
                            produced = stretcher.flush (outBuffer.getArrayOfWritePointers());
                        }
                        else if (inputFifo.getFreeSpace() >= needed)
                        {
                            // Asking for no input means the stretcher still has enough
                            // buffered for a block of its own.
                            if (needed > 0)
                            {
                                AudioScratchBuffer scratch (numChannels, needed);
                                auto& in = scratch.buffer;
                                in.clear();
                                readInto (in, needed);
                                inputFifo.writeFromBuffer (in, 0, needed);
                            }

                            stretcher.processData (inputFifo, needed, outputFifo);
                        }
                    }

                    if (produced == 0)
                    {
                        produced = juce::jmin (stretchBlockSize, outputFifo.getNumReady());

                        if (produced > 0)
                            outputFifo.readAudio (outBuffer, 0, produced);
                    }
                }

                readPos = 0;
                numValid = juce::jmax (0, produced);
            }

            /** Reads every channel as it is in the file: the cache hands out full-scale
                integers for fixed-point files, converted here. */
            void readInto (juce::AudioBuffer<float>& in, int numFrames)
            {
                int* dest[8] = {};

                for (int c = 0; c < numChannels; ++c)
                    dest[c] = reinterpret_cast<int*> (in.getWritePointer (c));

                reader->readSamples (dest, numChannels, numFrames, proxyReadTimeoutMs);

                if (! reader->isFloatingPoint())
                    for (int c = 0; c < numChannels; ++c)
                        juce::FloatVectorOperations::convertFixedToFloat (in.getWritePointer (c), dest[c],
                                                                          1.0f / 2147483648.0f, numFrames);
            }

            /** Multiplies the fresh samples lying in [a, b) by a convex ramp; rising for
                a fade-in, falling for a fade-out. */
            void applyRamp (int numFresh, double a, double b, bool fadeOut)
            {
                const auto p = (double) samplesProduced;

                for (int i = 0; i < numFresh; ++i)
                {
                    const double x = p + i;

                    if (x < a || x >= b)
                        continue;

                    const float g = AudioFadeCurve::alphaToGain ((float) ((x - a) / (b - a)), AudioFadeCurve::convex);
                    const float gain = fadeOut ? 1.0f - g : g;

                    for (int c = 0; c < numChannels; ++c)
                        outBuffer.setSample (c, i, outBuffer.getSample (c, i) * gain);
                }
            }

            void renderFades (int numFresh)
            {
                const auto x = (double) crossfadeSamples;

                if (segment.fadeIn && (double) samplesProduced < x)
                    applyRamp (numFresh, 0.0, x, false);

                if (segment.fadeOut && segment.stretchRatio > 0.0f)
                {
                    const double m = (double) juce::jmax ((juce::int64) 0, segment.lengthSample) / segment.stretchRatio;

                    if (m - x < (double) (samplesProduced + numFresh))
                        applyRamp (numFresh, m - x, m + 2.0, true);
                }
            }

            JUCE_DECLARE_NON_COPYABLE (StretchSegment)
        };
    }

    //==============================================================================
    AudioClipBase::ProxyRenderingInfo::ProxyRenderingInfo() = default;
    AudioClipBase::ProxyRenderingInfo::~ProxyRenderingInfo() = default;

    bool AudioClipBase::ProxyRenderingInfo::render (Engine& engine, const AudioFile& source, AudioFileWriter& writer,
                                                    juce::ThreadPoolJob* job, std::atomic<float>& progress) const
    {
        CRASH_TRACER

        if (audioSegmentList == nullptr || audioSegmentList->getSegments().isEmpty() || source.getHash() == 0)
            return false;

        const auto info = source.getInfo();
        const double rate = info.sampleRate;

        if (rate <= 0.0)
            return false;

        juce::OwnedArray<StretchSegment> segments;

        for (auto& s : audioSegmentList->getSegments())
            segments.add (new StretchSegment (engine, source, *this, rate, s));

        juce::AudioBuffer<float> buffer (juce::jmax (1, info.numChannels), stretchBlockSize);
        const auto numBlocks = 1 + (juce::int64) std::floor (clipTime.getLength().inUnits() * rate / stretchBlockSize);

        for (juce::int64 i = 0; i < numBlocks; ++i)
        {
            if (job != nullptr && job->shouldExit())
                return false;

            buffer.clear();
            const double t0 = (double) i * stretchBlockSize / rate;
            const double t1 = (double) (i + 1) * stretchBlockSize / rate;

            for (auto* s : segments)
                s->renderNextBlock (buffer, t0, t1);

            if (! writer.appendBuffer (buffer, juce::jmin (buffer.getNumSamples(), stretchBlockSize)))
                return false;

            progress = (float) ((double) i / (double) numBlocks);
        }

        return true;
    }

    //==============================================================================
    ProxyGeneratorJob::ProxyGeneratorJob (const AudioFile& sourceFile, const AudioFile& proxyFile,
                                          AudioClipBase& clip, bool timeStretched)
        : GeneratorJob (proxyFile), engine (clip.edit.engine), source (sourceFile)
    {
        setJobName (TRANS ("Creating Proxy") + ": " + clip.getName());

        if (timeStretched)
        {
            renderingInfo = std::make_unique<AudioClipBase::ProxyRenderingInfo>();
            renderingInfo->audioSegmentList = std::make_unique<AudioSegmentList> (clip, true, true);
            renderingInfo->clipTime = clip.getPosition().time;
            renderingInfo->speedRatio = clip.getSpeedRatio();

            const int mode = clip.getStretchMode();
            renderingInfo->mode = (mode == TimeStretcher::disabled || mode == TimeStretcher::melodyne)
                                    ? TimeStretcher::elastiquePro
                                    : static_cast<TimeStretcher::Mode> (mode);
            renderingInfo->options = clip.getElastiqueProOptions();
        }
    }

    ProxyGeneratorJob::~ProxyGeneratorJob() = default;

    juce::File ProxyGeneratorJob::createTempFileFor (const juce::File& proxyFile)
    {
        const auto name = proxyFile.getFileName();
        const auto extension = name.containsChar ('.') ? name.fromLastOccurrenceOf (".", true, false) : juce::String();
        const auto random = (juce::uint64) juce::Random::getSystemRandom().nextInt64();

        return proxyFile.getParentDirectory().getChildFile ("temp_proxy_" + juce::String::toHexString ((juce::int64) random)
                                                              + extension);
    }

    bool ProxyGeneratorJob::render()
    {
        CRASH_TRACER

        const auto tempFile = createTempFileFor (proxy.getFile());
        bool ok = renderToWriter (tempFile);

        if (ok)
        {
            proxy.getFile().deleteFile();
            ok = tempFile.moveFileTo (proxy.getFile());
        }

        if (tempFile.existsAsFile())
            tempFile.deleteFile();

        engine.getAudioFileManager().releaseFile (proxy);
        return ok;
    }

    bool ProxyGeneratorJob::renderToWriter (const juce::File& tempFile)
    {
        const auto info = source.getInfo();
        auto metadata = info.metadata;

        if (metadata.getValue ("MetaDataSource", "None") == "AIFF")
            metadata.clear();

        bool ok = false;

        {
            AudioFileWriter writer (AudioFile (engine, tempFile), engine.getAudioFileFormatManager().getWavFormat(),
                                    info.numChannels, info.sampleRate, juce::jmax (16, info.bitsPerSample), metadata, 0);

            if (writer.isOpen())
            {
                if (renderingInfo != nullptr)
                    ok = renderingInfo->render (engine, source, writer, this, progress);
                else
                    ok = renderNormalSpeed (writer);
            }

            writer.closeForWriting();
        }

        return ok;
    }

    bool ProxyGeneratorJob::renderNormalSpeed (AudioFileWriter& writer)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (engine.getAudioFileFormatManager().getReadFormats()
                                                            .createReaderFor (source.getFile()));

        if (reader == nullptr)
            return false;

        const auto total = reader->lengthInSamples;
        juce::int64 done = 0;

        while (done < total)
        {
            if (shouldExit())
                return false;

            const auto n = juce::jmin ((juce::int64) copyBlockSize, total - done);

            if (! writer.writeFromAudioReader (*reader, done, n))
                return false;

            done += n;
            progress = juce::jlimit (0.0f, 1.0f, (float) ((double) done / (double) total));
        }

        return ! shouldExit() || total == 0;
    }
}
