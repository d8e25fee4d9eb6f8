#include "engine/playback/graph/WaveAudioNode.h"

#include "engine/audio_files/AudioFileManager.h"
#include "engine/playback/graph/BlockRenderContext.h"
#include "engine/utilities/Engine.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        // Offline renders must get every sample, so they wait for the cache; anything
        // else gives up at once and plays silence.
        constexpr int renderTimeoutMs = 5000;

        // Extra source frames read around a resampled stretch, for interpolation.
        constexpr int interpolationGuard = 4;
    }

    WaveAudioNode::WaveAudioNode (const AudioFile& f, TimeRange time, TimeDuration sourceOffset,
                                  TimeRange loop, float gain, double speed,
                                  const juce::AudioChannelSet& channelsToUse)
        : file (f), editTime (time), offset (sourceOffset), loopSection (loop),
          level (gain), speedRatio (speed), channels (channelsToUse)
    {
        jassert (speedRatio > 0.0);
    }

    WaveAudioNode::~WaveAudioNode() = default;

    void WaveAudioNode::getNodeProperties (NodeProperties& props)
    {
        props.hasAudio = true;
        props.numberOfChannels = juce::jmax (props.numberOfChannels, channels.size());
    }

    void WaveAudioNode::prepareNodeToPlay (const NodePlayInfo& info)
    {
        reader = file.isNull() ? nullptr
                               : file.engine.getAudioFileManager().getAudioFileCache().createReader (file);

        fileSampleRate = reader != nullptr ? reader->getSampleRate() : 0.0;

        if (reader != nullptr && fileSampleRate > 0.0 && ! loopSection.isEmpty())
            reader->setLoopRange ((juce::int64) std::llround (loopSection.getStart().inUnits() * fileSampleRate),
                                  (juce::int64) std::llround (loopSection.getLength().inUnits() * fileSampleRate));

        const int numChannels = juce::jmax (2, channels.size());
        const int maxBlock = info.blockSizeSamples + 256;
        scratch.setSize (numChannels, maxBlock);

        // Room for one block's source frames at this rate and speed.
        const double framesPerSample = info.sampleRate > 0.0 ? fileSampleRate * speedRatio / info.sampleRate : 1.0;
        sourceBuffer.setSize (numChannels, (int) std::ceil (maxBlock * juce::jmax (1.0, framesPerSample)) + interpolationGuard);
    }

    bool WaveAudioNode::shouldStayInTree (bool keepAudio, bool)     { return keepAudio; }
    void WaveAudioNode::releaseNodeResources()                      { reader = nullptr; }

    void WaveAudioNode::visitTree (const std::function<void (AudioNode&)>& visitor)
    {
        visitor (*this);
    }

    bool WaveAudioNode::isReady()                                   { return true; }

    void WaveAudioNode::renderReplacing (const BlockRenderContext& rc)
    {
        rc.clearBuffer();

        if (reader != nullptr && fileSampleRate > 0.0 && rc.hasBuffer())
            rc.renderSplit ([this] (const BlockRenderContext& part, TimeRange sectionTime) { renderSection (part, sectionTime); });
    }

    void WaveAudioNode::renderMixing (const BlockRenderContext& rc)
    {
        // Without a reader there is nothing to add.
        if (rc.hasBuffer() && reader != nullptr && fileSampleRate > 0.0)
            rc.addRenderedNode (*this, scratch);
    }

    void WaveAudioNode::renderSection (const BlockRenderContext& part, TimeRange sectionTime)
    {
        const int n = part.bufferNumSamples;
        const double length = sectionTime.getLength().inUnits();
        const auto playing = sectionTime.getIntersectionWith (editTime);

        if (n <= 0 || length <= 0.0 || playing.isEmpty())
            return;

        const double secondsPerSample = length / n;

        auto toSample = [&] (TimePosition t)
        {
            return juce::jlimit (0, n, juce::roundToInt ((t - sectionTime.getStart()).inUnits() / secondsPerSample));
        };

        const int s = toSample (playing.getStart()), e = toSample (playing.getEnd());

        if (e <= s)
            return;

        const double firstTime = sectionTime.getStart().inUnits() + s * secondsPerSample;
        const double firstFrame = (offset.inUnits() + (firstTime - editTime.getStart().inUnits()) * speedRatio) * fileSampleRate;
        const double framesPerSample = secondsPerSample * speedRatio * fileSampleRate;
        const int timeoutMs = part.isRendering ? renderTimeoutMs : 0;
        const int destStart = part.bufferStartSample + s;

        const auto nearestFrame = std::round (firstFrame);

        if (std::abs (framesPerSample - 1.0) < 1.0e-9 && std::abs (firstFrame - nearestFrame) < 1.0e-4)
        {
            reader->setReadPosition ((juce::int64) nearestFrame);
            reader->readSamples (e - s, *part.destBuffer, part.destBufferChannels, destStart, channels, timeoutMs);
        }
        else
        {
            readResampled (part, destStart, e - s, firstFrame, framesPerSample, timeoutMs);
        }

        if (level != 1.0f)
            part.destBuffer->applyGain (destStart, e - s, level);
    }

    void WaveAudioNode::readResampled (const BlockRenderContext& part, int destStart, int numSamples,
                                       double firstFrame, double framesPerSample, int timeoutMs)
    {
        auto& dest = *part.destBuffer;
        const int numChannels = juce::jmin (dest.getNumChannels(), sourceBuffer.getNumChannels());
        jassert (dest.getNumChannels() <= sourceBuffer.getNumChannels());

        // In chunks that fit the source buffer, should a block be longer than prepared for.
        const int maxFrames = sourceBuffer.getNumSamples() - interpolationGuard;
        const int samplesPerChunk = juce::jmax (1, (int) (maxFrames / juce::jmax (1.0, framesPerSample)));

        for (int done = 0; done < numSamples;)
        {
            const int count = juce::jmin (samplesPerChunk, numSamples - done);
            const double chunkStart = firstFrame + done * framesPerSample;
            const auto baseFrame = (juce::int64) std::floor (chunkStart);
            const int framesNeeded = juce::jmin (sourceBuffer.getNumSamples(),
                                                 (int) std::ceil (chunkStart - (double) baseFrame + count * framesPerSample) + 2);

            reader->setReadPosition (baseFrame);
            reader->readSamples (framesNeeded, sourceBuffer, part.destBufferChannels, 0, channels, timeoutMs);

            for (int c = 0; c < numChannels; ++c)
            {
                const float* src = sourceBuffer.getReadPointer (c);
                float* out = dest.getWritePointer (c, destStart + done);

                for (int i = 0; i < count; ++i)
                {
                    const double pos = chunkStart - (double) baseFrame + i * framesPerSample;
                    const int index = juce::jmin ((int) pos, framesNeeded - 2);
                    const auto frac = (float) (pos - index);
                    out[i] = src[index] + frac * (src[index + 1] - src[index]);
                }
            }

            done += count;
        }
    }
}
