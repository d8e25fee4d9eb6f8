#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace quellmark::engine
{
    /** The start of a note or hit in an audio file. */
    struct Onset
    {
        double time = 0.0;      // seconds from the start of the file
        double strength = 0.0;
    };

    /**
        Finds the onsets of an audio file a block at a time: high-passes it (and
        optionally keeps only the low band), follows the mixed-down amplitude with a
        fast and a slow envelope follower and keeps the envelope peaks above a fixed
        threshold. One thread drives a detector at a time.
    */
    class OnsetDetector
    {
    public:
        struct Settings
        {
            int band = 0;                   // 0: everything above 100 Hz; 1: only 100 - 150 Hz
            double minimumGapMs = 100.0;    // onsets this close to a group's first join it
            float inputGain = 1.0f;
            bool normalise = true;          // divide all strengths by the largest
        };

        OnsetDetector (std::unique_ptr<juce::AudioFormatReader>, Settings);

        /** Analyses the next block; false once the whole file is done, when the onsets
            are final. */
        bool processNextBlock();

        const juce::Array<Onset>& getOnsets() const noexcept        { return onsets; }

        static constexpr int blockSize = 32768;

    private:
        struct AmplitudeFollower
        {
            float process (float x) noexcept;

            float envelope = 0.0f, attack = 1.0f, release = 0.0f;
            int holdLength = 0, holdCounter = 0;
        };

        std::unique_ptr<juce::AudioFormatReader> reader;
        const Settings settings;
        std::atomic<juce::int64> position { 0 };
        juce::OwnedArray<juce::IIRFilter> highPass, lowPass1, lowPass2;
        AmplitudeFollower fastFollower, slowFollower;
        float previousValue = 0.0f, valueBeforeIt = 0.0f;
        juce::AudioBuffer<float> buffer;
        juce::Array<Onset> onsets;

        JUCE_DECLARE_NON_COPYABLE (OnsetDetector)
    };

    /** Merges onsets (sorted by time) that lie within gap seconds of the first of a
        group into it, keeping the group's largest strength. */
    juce::Array<Onset> mergeOnsetsWithin (const juce::Array<Onset>&, double gapSeconds);

    /** Divides all strengths by the largest one (by 1 when that is not positive). */
    juce::Array<Onset> normaliseOnsetStrengths (const juce::Array<Onset>&);
}
