#pragma once

#include "engine/audio_files/AudioFileInfo.h"
#include "engine/audio_files/LoopInfo.h"
#include "engine/midi/PatternGenerator.h"

#include <memory>

namespace quellmark::engine
{
    class AudioClipBase;
    class WarpTimeManager;

    //==============================================================================
    /**
        Cuts the playback of one audio clip into segments that each play one
        contiguous range of source samples at one constant stretch ratio and pitch,
        so that a time-stretcher can render each in one pass.
    */
    class AudioSegmentList
    {
    public:
        /** Builds the list of the clip; times are relative to the first segment when
            relativeTime is set. */
        AudioSegmentList (AudioClipBase&, bool relativeTime, bool crossfade);

        /** The list of a warped clip, built from its warp markers (relative times,
            0.01 s crossfades). Any thread: the marker query runs on the message thread. */
        static std::unique_ptr<AudioSegmentList> create (AudioClipBase&, WarpTimeManager&,
                                                         const AudioFileInfo&, const LoopInfo&);

        struct Segment
        {
            double start = 0.0, length = 0.0;
            juce::int64 startSample = 0, lengthSample = 0;
            float stretchRatio = 1.0f, transpose = 0.0f;
            bool fadeIn = false, fadeOut = false, followedBySilence = false;

            double getEnd() const noexcept              { return start + length; }
            juce::int64 getEndSample() const noexcept   { return startSample + lengthSample; }
        };

        const juce::Array<Segment>& getSegments() const noexcept   { return segments; }
        double getCrossfadeLength() const noexcept                  { return crossfadeLength; }

        double getStart() const noexcept;
        double getEnd() const noexcept;

    private:
        AudioClipBase& clip;
        juce::Array<Segment> segments;
        double crossfadeLength = 0.0;
        bool relativeTime = false;
        juce::OwnedArray<PatternGenerator::ProgressionItem> progressionItems;

        explicit AudioSegmentList (AudioClipBase&);

        void buildNormal (bool crossfade);
        void buildAutoTempo (bool crossfade);
        void chopSegmentsForChords();
        void chopSegment (int index, double time);
        int findSegmentToSplitAt (double time) const;
        void crossFadeSegments();
        void mergeSegments (double sampleRate);
        void trimToClip();
        bool followsChordTrack() const;
        float getPitchAt (double time);
        float getPitchChange (double time);
    };
}
