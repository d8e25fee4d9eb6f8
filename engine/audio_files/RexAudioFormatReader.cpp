#include "engine/audio_files/RexAudioFormatReader.h"
#include "engine/audio_files/RexSystem.h"

namespace quellmark::engine
{
    namespace
    {
        // Owns one decoder handle for the time of one decode.
        struct RexHandleWrapper
        {
            explicit RexHandleWrapper (RexLibrary& l) : library (l) {}

            ~RexHandleWrapper()
            {
                if (handle != nullptr)
                    library.deleteHandle (handle);
            }

            std::int32_t create (const void* fileData, std::int32_t fileSize)
            {
                return library.create (handle, fileData, fileSize);
            }

            RexLibrary& library;
            RexLibrary::Handle handle = nullptr;

            JUCE_DECLARE_NON_COPYABLE (RexHandleWrapper)
        };

        bool reject (const juce::String& reason)
        {
            juce::Logger::writeToLog ("*** ERROR: REX file rejected: " + reason);
            return false;
        }

        // Frames from the loop's start to a position in ticks, at the loop's tempo.
        double ticksToFrames (double ticks, const RexLibrary::Info& info)
        {
            const auto beats = ticks / RexLibrary::ppqTicksPerQuarterNote;
            const auto beatsPerMinute = info.tempo / 1000.0;
            return beats / (beatsPerMinute / 60.0) * info.sampleRate;
        }
    }

    RexAudioFormatReader::RexAudioFormatReader (juce::InputStream* in, const juce::String& nameOfFormat, RexSystem* systemToUse)
        : juce::AudioFormatReader (in, nameOfFormat), system (systemToUse)
    {
        juce::MemoryBlock fileData;

        if (input != nullptr)
            input->readIntoMemoryBlock (fileData);

        ok = decompress (fileData.getData(), fileData.getSize());
    }

    bool RexAudioFormatReader::decompress (const void* fileData, size_t fileSize)
    {
        auto& rex = system != nullptr ? *system : RexSystem::getInstance();
        const juce::ScopedLock sl (rex.lock);

        if (! rex.isInitialised())
            return false;

        if (fileSize > (size_t) std::numeric_limits<std::int32_t>::max())
            return reject ("the file is too large");

        auto& library = rex.getLibrary();
        RexHandleWrapper wrapper (library);

        if (! RexSystem::checkResult (wrapper.create (fileData, (std::int32_t) fileSize)))
            return false;

        RexLibrary::Info info;

        if (! RexSystem::checkResult (library.getInfo (wrapper.handle, RexLibrary::infoSize, info))
            || ! RexSystem::checkResult (library.setOutputSampleRate (wrapper.handle, info.sampleRate)))
            return false;

        if (info.numChannels < 1 || info.numChannels > maxNumChannels)
            return reject ("unsupported number of channels (" + juce::String (info.numChannels) + ")");

        if (info.sampleRate <= 0 || info.sampleRate > maxSampleRate)
            return reject ("unsupported sample rate (" + juce::String (info.sampleRate) + ")");

        if (info.tempo <= 0)
            return reject ("invalid tempo (" + juce::String (info.tempo) + ")");

        const auto maxFrames = maxLengthSeconds * info.sampleRate;
        const auto lengthInFrames = ticksToFrames (info.ppqLength, info);

        if (! (lengthInFrames >= 1.0 && lengthInFrames <= maxFrames))
            return reject ("invalid loop length (" + juce::String (info.ppqLength) + " ticks)");

        lengthInSamples = (juce::int64) lengthInFrames;
        sampleRate = info.sampleRate;
        bitsPerSample = (unsigned int) juce::jmax (0, info.bitDepth);
        numChannels = (unsigned int) info.numChannels;
        usesFloatingPointData = true;

        const auto length = (int) lengthInSamples;

        if (data.getNumChannels() != info.numChannels || data.getNumSamples() != length)
            data.setSize (info.numChannels, length);

        data.clear();

        juce::StringArray beatPoints;

        for (int i = 0; i < info.numSlices; ++i)
        {
            RexLibrary::SliceInfo slice;

            if (! RexSystem::checkResult (library.getSliceInfo (wrapper.handle, i, RexLibrary::sliceInfoSize, slice)))
                return false;

            if (slice.sampleLength < 0 || slice.sampleLength > maxFrames)
                return reject ("invalid slice length (" + juce::String (slice.sampleLength) + " frames)");

            juce::AudioBuffer<float> sliceAudio (data.getNumChannels(), slice.sampleLength);

            if (! RexSystem::checkResult (library.renderSlice (wrapper.handle, i, slice.sampleLength,
                                                               sliceAudio.getArrayOfWritePointers())))
                return false;

            const auto start = (juce::int64) ticksToFrames (slice.ppqPosition, info);
            const auto numToAdd = juce::jmin ((juce::int64) slice.sampleLength, length - start);

            // A slice before the loop's start has nowhere to go; one past its end is cut.
            if (start >= 0 && numToAdd > 0)
                for (int ch = 0; ch < data.getNumChannels(); ++ch)
                    data.addFrom (ch, (int) start, sliceAudio, ch, 0, (int) numToAdd);

            beatPoints.add (juce::String (start));
        }

        metadataValues.set ("rex denominator", juce::String (info.timeSigDenominator));
        metadataValues.set ("rex numerator", juce::String (info.timeSigNumerator));
        metadataValues.set ("rex tempo", juce::String (info.tempo / 1000.0));

        if (! beatPoints.isEmpty())
            metadataValues.set ("rex beat points", beatPoints.joinIntoString (";"));

        return true;
    }

    bool RexAudioFormatReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                            juce::int64 startSampleInFile, int numSamples)
    {
        if (startSampleInFile < 0)
        {
            const auto numBeforeStart = (int) juce::jmin ((juce::int64) numSamples, -startSampleInFile);

            for (int ch = 0; ch < numDestChannels; ++ch)
                if (auto* dest = destChannels[ch])
                    juce::zeromem (dest + startOffsetInDestBuffer, (size_t) numBeforeStart * sizeof (float));

            startOffsetInDestBuffer += numBeforeStart;
            numSamples -= numBeforeStart;
            startSampleInFile = 0;
        }

        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);

        if (numSamples <= 0)
            return true;

        const auto numToCopy = juce::jmin (numDestChannels, data.getNumChannels());

        for (int ch = 0; ch < numToCopy; ++ch)
            if (auto* dest = destChannels[ch])
                juce::FloatVectorOperations::copy (reinterpret_cast<float*> (dest) + startOffsetInDestBuffer,
                                                   data.getReadPointer (ch, (int) startSampleInFile),
                                                   numSamples);

        return true;
    }
}
