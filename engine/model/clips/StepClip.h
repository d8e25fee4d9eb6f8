#pragma once

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipLevel.h"
#include "engine/model/edit/ValueTreeObjectList.h"
#include "engine/selection/Selectable.h"
#include "engine/utilities/Time.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace quellmark::engine
{
    class TempoSequence;

    //==============================================================================
    /**
        A clip of step-sequencer patterns on an audio track.

        Channels (rows) each play one MIDI note; patterns hold a grid of steps per
        channel with optional per-step velocity, gate and probability; the "sequence"
        says which pattern plays in each slot of the clip. Notes are generated from
        all of this on demand.

        Every change is a write to the clip's tree through the edit's undo manager;
        message thread only, apart from the level, which playback reads.
    */
    class StepClip  : public Clip,
                      public juce::ChangeBroadcaster
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<StepClip>;

        StepClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~StepClip() override;

        /** The most channels a clip may hold; pattern rows beyond it are ignored. */
        static constexpr int maxNumChannels = 60;

        //==============================================================================
        /** One row of the sequencer: a note on a MIDI channel. */
        class Channel  : public Selectable
        {
        public:
            Channel (StepClip&, const juce::ValueTree&);
            ~Channel() override;

            juce::String getSelectableDescription() override    { return getDisplayName(); }

            /** The position of the channel's tree in CHANNELS, -1 when absent. */
            int getIndex() const;

            /** The name, or the 1-based index when it has none. */
            juce::String getDisplayName() const;

            /** Whether the channel's groove has shifts that follow its strength. */
            bool usesGrooveStrength() const;

            StepClip& clip;
            juce::ValueTree state;

            juce::CachedValue<int> channel, noteNumber, noteVelocity;
            juce::CachedValue<juce::String> grooveTemplate;
            juce::CachedValue<float> grooveStrength;
            juce::CachedValue<juce::String> name;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Channel)
        };

        //==============================================================================
        class ChannelList  : public ValueTreeObjectList<Channel>
        {
        public:
            ChannelList (StepClip&, const juce::ValueTree& channelsTree);
            ~ChannelList() override;

            bool isSuitableType (const juce::ValueTree&) const override;
            Channel* createNewObject (const juce::ValueTree&) override;
            void deleteObject (Channel*) override;
            void newObjectAdded (Channel*) override         {}
            void objectRemoved (Channel*) override          {}
            void objectOrderChanged() override              {}

        private:
            StepClip& clip;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelList)
        };

        //==============================================================================
        /** A light view of one PATTERN tree; c is a channel row, s a step. */
        struct Pattern
        {
            Pattern (StepClip&, const juce::ValueTree&);

            int getNumNotes() const;
            void setNumNotes (int);
            double getNoteLength() const;
            void setNoteLength (double);

            juce::BigInteger getChannel (int c) const;
            void setChannel (int c, const juce::BigInteger& bits);

            juce::Array<int> getVelocities (int c) const;
            void setVelocities (int c, const juce::Array<int>&);
            juce::Array<double> getGates (int c) const;
            void setGates (int c, const juce::Array<double>&);
            juce::Array<float> getProbabilities (int c) const;
            void setProbabilities (int c, const juce::Array<float>&);

            bool getNote (int c, int s) const;
            void setNote (int c, int s, bool);
            void setVelocity (int c, int s, int);
            void setGate (int c, int s, double);

            void clearChannel (int c);
            void insertChannel (int index);
            void randomiseChannel (int c);
            void randomiseSteps();
            void shiftChannel (int c, bool later);
            void setChannelEvery (int c, int n);

            StepClip& clip;
            juce::ValueTree state;

        private:
            juce::ValueTree getRow (int c) const;
            void setRowProperty (int c, const juce::Identifier&, const juce::String&);
        };

        //==============================================================================
        /** One slot of the clip's sequence, playing one pattern. */
        class PatternInstance  : public Selectable,
                                 public juce::ReferenceCountedObject
        {
        public:
            using Ptr = juce::ReferenceCountedObjectPtr<PatternInstance>;

            PatternInstance (StepClip&, int patternIndex);
            ~PatternInstance() override;

            Pattern getPattern() const                  { return clip.getPattern (patternIndex); }

            /** The position in the clip's sequence, -1 when absent. */
            int getSequenceIndex() const;

            juce::String getSelectableDescription() override;

            StepClip& clip;
            const int patternIndex;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternInstance)
        };

        //==============================================================================
        bool isMidi() const override                    { return false; }
        bool canBeAddedTo (ClipOwner&) override;
        bool beatBasedLooping() const override          { return true; }
        bool isMuted() const override                   { return level.mute.get(); }
        void setMuted (bool m) override                 { level.mute = m; }
        juce::Colour getDefaultColour() const override;
        void copyPropertiesFrom (Clip&) override;
        juce::String getSelectableDescription() override;

        //==============================================================================
        const juce::Array<Channel*>& getChannels() const noexcept  { return channelList->objects; }

        /** Adds a channel with an empty row in every pattern; -1 or past the end appends.
            Refused with a message once the clip holds maxNumChannels. */
        void insertNewChannel (int index);
        void removeChannel (int index);

        juce::Array<Pattern> getPatterns();
        Pattern getPattern (int index);

        /** Appends a copy; returns the new number of patterns. */
        int insertPattern (const Pattern&);
        /** Appends a one-bar pattern of sixteenths; returns the new number of patterns. */
        int insertNewPattern();
        void removeUnusedPatterns();

        const juce::ReferenceCountedArray<PatternInstance>& getPatternSequence() const noexcept  { return patternInstances; }
        void setPatternSequence (const juce::ReferenceCountedArray<PatternInstance>&);
        void insertPatternInstance (int patternIndex, int position);
        void setPatternInstance (int position, int patternIndex);

        bool getCell (int patternIndex, int channel, int step);

        /** The numerator of the time signature in force at the clip's start. */
        int getBeatsPerBar();

        /** The edit beats at which successive slots start, up to the clip's end;
            never empty. */
        juce::Array<BeatPosition> getBeatTimesOfPatternStarts();

        /** Lengthens (never shortens) the clip to hold every slot of its sequence. */
        void resizeClipForPatternInstances();

        //==============================================================================
        /** Adds the clip's notes, in edit beats or in seconds from the clip's start. */
        void generateMidiSequence (juce::MidiMessageSequence&, bool convertToSeconds);

        /** Adds the notes of one slot playing from patternStart, keeping what falls
            within rangeStart..rangeEnd. */
        void generateMidiSequenceForChannels (juce::MidiMessageSequence&, bool convertToSeconds,
                                              const Pattern&, BeatPosition patternStart,
                                              BeatPosition rangeStart, BeatPosition rangeEnd,
                                              TempoSequence&);

        //==============================================================================
        juce::CachedValue<bool> repeatSequence;

        /** Volume and mute, shared with playback. */
        ClipLevel level;

    private:
        std::unique_ptr<ChannelList> channelList;
        juce::ReferenceCountedArray<PatternInstance> patternInstances;

        juce::ValueTree getChannelsTree();
        juce::ValueTree getPatternsTree();
        PatternInstance* getInstanceForSlot (int slot) const;
        BeatDuration getSlotLength (const PatternInstance*);
        void updatePatternInstances();

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepClip)
    };
}
