#include "engine/model/clips/effects/AudioNodeRenderJob.h"

#include "engine/audio_files/AudioFileFormatManager.h"
#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/AudioFileWriter.h"
#include "engine/playback/graph/AudioNode.h"
#include "engine/playback/graph/BlockRenderContext.h"
#include "engine/playback/graph/OfflinePlayHead.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/RunOnMessageThread.h"
#include "utilities/RealTimeThreadMarker.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        /** The metadata to copy from a source: none when it came from an AIFF file. */
        juce::StringPairArray metadataToCopy (const AudioFileInfo& info)
        {
            if (info.metadata.getValue ("MetaDataSource", "None") == "AIFF")
                return {};

            return info.metadata;
        }
    }

    //==============================================================================
    struct AudioNodeRenderJob::RenderContext
    {
        RenderContext (const AudioFile& destination, const AudioFile& source, int numChannels,
                       int blockSizeToUse, double prerollSeconds)
            : blockSize (blockSizeToUse),
              tempFile (ClipEffect::ClipEffectRenderJob::createTemporaryFileFor (destination.getFile()))
        {
            const auto info = source.getInfo();
            sampleRate = info.sampleRate;
            renderRange = { TimePosition(), TimePosition::fromUnits (source.getLength()) };

            // A tree that produces no channels has nothing to record: the render fails.
            if (numChannels > 0)
                writer = std::make_unique<AudioFileWriter> (AudioFile (source.engine, tempFile),
                                                            source.engine.getAudioFileFormatManager().getWavFormat(),
                                                            numChannels, sampleRate,
                                                            juce::jmax (16, info.bitsPerSample),
                                                            metadataToCopy (info), 0);

            buffer.setSize (juce::jmax (1, numChannels), blockSize + 256);
            buffer.clear();

            context.setPlayHead (&playhead);
            context.streamTime = renderRange;
            context.destBuffer = &buffer;
            context.destBufferChannels = juce::AudioChannelSet::canonicalChannelSet (juce::jmax (1, numChannels));
            context.bufferStartSample = 0;
            context.bufferNumSamples = blockSize;
            context.bufferForMidiMessages = nullptr;
            context.midiBufferOffset = 0.0;
            context.continuityFlags = BlockRenderContext::playheadJumped;
            context.isRendering = true;

            prerollBlocks = sampleRate > 0.0 ? (int) std::ceil (sampleRate * prerollSeconds / blockSize) : 0;

            const double start = renderRange.getStart().inUnits()
                                   - (sampleRate > 0.0 ? blockSize * (double) prerollBlocks / sampleRate : 0.0);
            startSample = -(juce::int64) blockSize * prerollBlocks;
            position = start;

            playhead.setCurrentStreamTime (start);
            playhead.play ({ TimePosition::fromUnits (start), renderRange.getEnd() }, false);
        }

        /** Renders one block; false once nothing more is rendered (done or failed). */
        bool render (AudioNode& node, std::atomic<float>& progress)
        {
            // An unreadable source ends the render without completing it.
            if (sampleRate <= 0.0)
                return finish (1, progress);

            const double rangeEnd = renderRange.getEnd().inUnits();
            // Times come from whole sample counts, so block edges don't drift over a long render.
            const double end = juce::jmin (rangeEnd, renderRange.getStart().inUnits()
                                                       + (double) (startSample + blockSize) / sampleRate);
            const auto samplesLeft = (juce::int64) std::llround ((rangeEnd - position) * sampleRate);

            playhead.setCurrentStreamTime (position);
            context.streamTime = { TimePosition::fromUnits (position), TimePosition::fromUnits (end) };

            if (prerollBlocks > 0)
            {
                --prerollBlocks;
                context.bufferNumSamples = blockSize;
                renderBlock (node);
                context.continuityFlags = BlockRenderContext::contiguous;
                advance (end);
                return true;
            }

            const int n = (int) juce::jmin ((juce::int64) blockSize, samplesLeft);
            context.bufferNumSamples = juce::jmax (0, n);

            if (n > 0)
                renderBlock (node);

            context.continuityFlags = BlockRenderContext::contiguous;
            advance (end);

            const double length = renderRange.getLength().inUnits();
            progress = length > 0.0 ? (float) juce::jlimit (0.0, 0.9, 0.9 * (end - renderRange.getStart().inUnits()) / length)
                                    : 0.9f;

            if (n > 0 && writer != nullptr && writer->isOpen() && writer->appendBuffer (buffer, n))
                return true;

            return finish (n, progress);
        }

        void advance (double end)
        {
            startSample += blockSize;
            position = end;
        }

        void renderBlock (AudioNode& node)
        {
            // The nodes keep the audio thread's rules here too.
            const quellmark_utilities::RealTimeThreadMarker::ScopedSection renderThread;
            node.visitTree ([this] (AudioNode& n) { n.beforeBlock (context); });
            node.renderReplacing (context);
        }

        bool finish (int n, std::atomic<float>& progress)
        {
            playhead.stop();

            if (writer != nullptr)
                writer->closeForWriting();

            // Only a render that used up the whole stream counts as complete.
            if (n < 1)
                progress = 1.0f;

            return false;
        }

        const int blockSize;
        int prerollBlocks = 0;
        const juce::File tempFile;
        double sampleRate = 0.0;
        std::unique_ptr<AudioFileWriter> writer;
        OfflinePlayHead playhead;
        juce::AudioBuffer<float> buffer;
        BlockRenderContext context;
        TimeRange renderRange;
        double position = 0.0;
        juce::int64 startSample = 0;    // of the next block, counted from the start of the range
    };

    //==============================================================================
    AudioNodeRenderJob::AudioNodeRenderJob (Engine& e, const AudioFile& dest, const AudioFile& src,
                                            juce::int64 blockSizeToUse, std::unique_ptr<AudioNode> rootNode,
                                            double preroll)
        : ClipEffectRenderJob (e, dest, src, blockSizeToUse),
          node (std::move (rootNode)), prerollSeconds (preroll)
    {
    }

    AudioNodeRenderJob::~AudioNodeRenderJob()
    {
        // A render that never completed leaves no temporary file behind.
        if (context != nullptr)
        {
            context->writer.reset();
            AudioFile (engine, context->tempFile).deleteFile();
            context.reset();
        }

        // The nodes may hold the last reference to a plugin, whose destruction belongs
        // to the message thread; the job usually ends on a render worker.
        if (node != nullptr && ! juce::MessageManager::existsAndIsCurrentThread())
            juce::MessageManager::callAsync ([n = std::shared_ptr<AudioNode> (std::move (node))] {});
    }

    bool AudioNodeRenderJob::setUpRender()
    {
        CRASH_TRACER

        if (node == nullptr)
            return false;

        bool ok = false;

        runOnMessageThreadAndWait ([this, &ok]
        {
            NodeProperties props;
            node->getNodeProperties (props);

            context.reset();
            context = std::make_unique<RenderContext> (destination, source, props.numberOfChannels,
                                                       (int) blockSize, prerollSeconds);

            const juce::Array<AudioNode*> roots { node.get() };

            NodePlayInfo info;
            info.startTime = TimePosition();
            info.sampleRate = context->sampleRate > 0.0 ? context->sampleRate : 44100.0;
            info.blockSizeSamples = (int) blockSize;
            info.rootNodes = &roots;
            info.playhead = &context->playhead;
            node->prepareNodeToPlay (info);

            ok = true;
        });

        return ok;
    }

    bool AudioNodeRenderJob::renderNextBlock()
    {
        CRASH_TRACER

        if (context == nullptr || node == nullptr)
            return true;

        return ! context->render (*node, progress);
    }

    bool AudioNodeRenderJob::completeRender()
    {
        CRASH_TRACER

        if (context == nullptr)
            return false;

        context->writer.reset();

        bool ok = false;

        if (progress.load() == 1.0f)
        {
            destination.deleteFile();
            ok = context->tempFile.moveFileTo (destination.getFile());
        }

        AudioFile (engine, context->tempFile).deleteFile();

        if (node != nullptr)
            node->releaseNodeResources();

        context.reset();
        return ok;
    }
}
