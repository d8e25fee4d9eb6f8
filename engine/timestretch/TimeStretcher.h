#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quellmark::engine
{
    class AudioFifo;
    class Engine;

    /** Changes the length and the pitch of audio independently: names the stretch
        modes, makes the backend for one and moves audio between FIFOs and it. */
    class TimeStretcher
    {
    public:
        /** The stretch modes by their stored numbers. Only the elastique modes have a
            backend here; Melodyne is handled by its plugin; the others read back as
            disabled. */
        enum Mode
        {
            disabled = 0,
            soundtouchNormal = 3,
            soundtouchBetter = 4,
            melodyne = 5,
            elastiquePro = 6,
            elastiqueEfficient = 7,
            elastiqueMobile = 8,
            elastiqueMonophonic = 9,
            rubberbandMelodic = 10,
            rubberbandPercussive = 11,

            defaultMode = elastiquePro
        };

        /** The settings of the Elastique Pro mode, stored in clips and the pitch-shift
            plugin as "1/stereoMS/sync/formants/peakPitchOrder". */
        struct ElastiqueProOptions
        {
            ElastiqueProOptions() = default;

            /** Reads the stored text; anything that isn't five "/"-separated parts
                starting with "1" gives the defaults. */
            explicit ElastiqueProOptions (const juce::String& storedText);

            juce::String toString() const;

            bool operator== (const ElastiqueProOptions&) const = default;

            bool stereoModeMidSide = false;
            bool syncTimeStretchAndPitchShift = false;
            bool preserveFormants = false;
            int peakPitchOrder = 64;
        };

        /** A backend that does the stretching, in whole output blocks. */
        class Stretcher
        {
        public:
            virtual ~Stretcher() = default;

            virtual bool isOk() const = 0;
            virtual void reset() = 0;
            virtual bool setSpeedAndPitch (double stretchRatio, float semitones) = 0;

            /** Input frames to pass to the next processData. */
            virtual int getFramesNeeded() = 0;
            virtual int getMaxFramesNeeded() = 0;

            /** Returns the number of output frames written. */
            virtual int processData (const float* const* input, int numInputFrames, float* const* output) = 0;
            virtual int flush (float* const* output) = 0;
        };

        //==============================================================================
        TimeStretcher();
        ~TimeStretcher();

        /** Makes the backend for the mode; without one (modes that have none, or a
            backend that could not start) the stretcher stays silent. The ratio of a
            real-time stretcher favours low latency. */
        void initialise (double sampleRate, int samplesPerBlock, int numChannels,
                         Mode, ElastiqueProOptions, bool realtime);

        bool isInitialised() const noexcept                 { return stretcher != nullptr; }

        void reset();

        /** The ratio is output length / input length. False without a backend. */
        bool setSpeedAndPitch (double stretchRatio, float semitones);

        int getFramesNeeded() const;
        int getMaxFramesNeeded() const;

        /** Reads numSamples from the input FIFO (which must hold them) and writes one
            output block into the output FIFO (which must have room for it); returns the
            samples written, 0 without a backend. */
        int processData (AudioFifo& input, int numSamples, AudioFifo& output);

        /** Writes the next block of the remaining output into the buffers. */
        int flush (float* const* outputChannels);

        //==============================================================================
        /** The display name of a mode, empty for the modes without one. */
        static juce::String getNameOfMode (Mode);

        /** The mode a stored or displayed name stands for; disabled when it is unknown. */
        static Mode getModeFromName (Engine&, const juce::String& name);

    private:
        std::unique_ptr<Stretcher> stretcher;
        int samplesPerBlock = 0;

        JUCE_DECLARE_NON_COPYABLE (TimeStretcher)
    };

    /** The mode names offered to the user: the elastique modes, then Melodyne when a
        plugin for it is known and it isn't excluded. */
    juce::StringArray getTimeStretchModeNames (Engine&, bool excludeMelodyne);

    /** The frequency ratio of a pitch shift: exactly 1 for no shift. */
    float semitonesToRatio (float semitones) noexcept;
}
