#include "engine/audio_files/AudioFileInfo.h"

#include "engine/audio_files/AudioFile.h"
#include "engine/audio_files/FloatAudioFormat.h"
#include "engine/utilities/Engine.h"

#include <cmath>

namespace quellmark::engine
{
    namespace
    {
        // Only these formats can be memory-mapped; any other is played from a cached proxy.
        bool formatNeedsCachedProxy (const juce::AudioFormat* format)
        {
            return dynamic_cast<const juce::WavAudioFormat*> (format) == nullptr
                && dynamic_cast<const juce::AiffAudioFormat*> (format) == nullptr
                && dynamic_cast<const FloatAudioFormat*> (format) == nullptr;
        }
    }

    AudioFileInfo::AudioFileInfo (Engine& e)
        : engine (e), loopInfo (e)
    {
    }

    AudioFileInfo::AudioFileInfo (const AudioFile& file, juce::AudioFormatReader* reader, juce::AudioFormat* readerFormat)
        : engine (file.engine),
          hash (file.getHash()),
          fileModificationTime (file.getFile().exists() ? file.getFile().getLastModificationTime() : juce::Time()),
          loopInfo (file.engine, reader, readerFormat)
    {
        if (reader != nullptr)
        {
            wasRead = true;
            format = readerFormat;
            sampleRate = reader->sampleRate;
            lengthInSamples = reader->lengthInSamples;
            numChannels = (int) reader->numChannels;
            bitsPerSample = (int) reader->bitsPerSample;
            isFloatingPoint = reader->usesFloatingPointData;
            needsCachedProxy = formatNeedsCachedProxy (readerFormat);
            metadata = reader->metadataValues;
        }
    }

    AudioFileInfo::AudioFileInfo (const AudioFileInfo&) = default;

    AudioFileInfo& AudioFileInfo::operator= (const AudioFileInfo& other)
    {
        wasRead = other.wasRead;
        hash = other.hash;
        format = other.format;
        sampleRate = other.sampleRate;
        lengthInSamples = other.lengthInSamples;
        numChannels = other.numChannels;
        bitsPerSample = other.bitsPerSample;
        isFloatingPoint = other.isFloatingPoint;
        needsCachedProxy = other.needsCachedProxy;
        metadata = other.metadata;
        fileModificationTime = other.fileModificationTime;
        loopInfo = other.loopInfo;
        readError = other.readError;
        return *this;
    }

    juce::String AudioFileInfo::getSummaryText() const
    {
        if (sampleRate <= 0)
            return {};

        const auto seconds = (double) lengthInSamples / sampleRate;

        juce::String text;
        text << juce::String (sampleRate / 1000.0 + 0.0001, 1) << " kHz, ";

        if (bitsPerSample >= 1)
            text << bitsPerSample << " bit ";

        text << (numChannels == 1 ? "mono" : "stereo")
             << ", " << juce::RelativeTime (seconds).getDescription ("0");

        juce::StringArray loopItems;

        const auto beats = (int) std::nearbyint (loopInfo.getNumBeats());

        if (beats == 1)
            loopItems.add ("1 beat");
        else if (beats > 1)
            loopItems.add (juce::String (beats) + " beats");

        if (loopInfo.isLoopable())
            loopItems.add (juce::String (loopInfo.getNumBeats() / (seconds / 60.0), 1) + " bpm");

        const auto numerator = loopInfo.getNumerator();
        const auto denominator = loopInfo.getDenominator();

        if (numerator != 0 && denominator != 0)
            loopItems.add (juce::String (numerator) + "/" + juce::String (denominator));

        const auto rootNote = loopInfo.getRootNote();

        if (rootNote != -1)
            loopItems.add (juce::MidiMessage::getMidiNoteName (rootNote, true, true,
                                                               engine.getEngineBehaviour().getMiddleCOctave()));

        if (! loopItems.isEmpty())
            text << "\n" << loopItems.joinIntoString (", ");

        return text;
    }
}
