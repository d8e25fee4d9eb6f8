#pragma once

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipLevel.h"
#include "engine/model/edit/QuantisationType.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace quellmark::engine
{
    class AudioTrack;
    class GrooveTemplate;
    class MidiCompManager;
    class MidiList;
    class MidiNote;
    class PatternGenerator;

    /** How recorded MIDI is put into a take: 0 moves every channel message to the
        take's channel, 1 reads the messages as MPE. */
    using MidiRecordingMode = int;

    /**
        A clip that plays MIDI on an audio track.

        The content is one or more takes, each a MidiList in beats from the clip's
        content start (start minus offset). Without takes the state holds one SEQUENCE;
        with takes a TAKES child holds one SEQUENCE per take. "currentTake" picks the
        take that plays. The take array follows the tree through the child reactions,
        so every operation edits only the tree.

        While the clip loops (a loop length above 0 beats) playback reads a looped copy
        of the current take, built on request and dropped by every change that shapes it.

        Message thread only; the level's volume and mute are read by the audio thread.
    */
    class MidiClip  : public Clip
    {
    public:
        MidiClip (const juce::ValueTree&, EditItemID, ClipOwner&);
        ~MidiClip() override;

        /** Stored as "loopedSequenceType"; both build the same looped sequence. */
        enum class LoopedSequenceType
        {
            loopRangeDefinesAllRepetitions = 0,
            loopRangeDefinesSubsequentRepetitions = 1
        };

        //==============================================================================
        void initialise() override;
        void tempoOrPitchChanged() override;

        bool isMidi() const override                    { return true; }
        bool canBeAddedTo (ClipOwner&) override;

        bool canLoop() const override                   { return true; }
        bool isLooping() const override                 { return loopLengthBeats.get() > BeatDuration(); }
        bool beatBasedLooping() const override          { return isLooping(); }
        void setNumberOfLoops (int) override;
        void disableLooping() override;
        BeatPosition getLoopStartBeats() const override { return loopStartBeats.get(); }
        TimePosition getLoopStart() const override;
        BeatDuration getLoopLengthBeats() const override { return loopLengthBeats.get(); }
        TimeDuration getLoopLength() const override;
        void setLoopRange (TimeRange) override;
        void setLoopRangeBeats (BeatRange) override;

        bool isMuted() const override                   { return level.mute.get(); }
        void setMuted (bool m) override                 { level.mute = m; }

        void rescale (TimePosition pivot, double factor) override;

        juce::Colour getDefaultColour() const override;
        juce::String getSelectableDescription() override;

        //==============================================================================
        void clearTakes() override;
        bool hasAnyTakes() const override               { return takes.size() > 1; }
        juce::StringArray getTakeDescriptions() const override;
        void setCurrentTake (int index) override;

        /** The playing take's index; a stored index outside the takes reads as the
            nearest existing take. */
        int getCurrentTake() const override;
        int getNumTakes (bool includeComps) override;
        bool isCurrentTakeComp() override;

        /** Makes one clip per take (comps left out) over this clip's time range, on the
            audio tracks below this one or, with toNewTracks, on new tracks inserted
            below it. The clip itself is left as it is. */
        Clip::Array unpackTakes (bool toNewTracks) override;

        /** Appends a take holding the recording (changed in place) and makes it current. */
        void addTake (juce::MidiMessageSequence&, MidiRecordingMode);

        /** The list of take i, or null. */
        MidiList* getTake (int index) const             { return takes[index]; }

        /** The clip's comp manager, made and set up on first use. */
        MidiCompManager& getCompManager();

        /** Asks the user, then keeps only the current take. */
        void deleteUnusedTakesConfirmingWithUser();

        //==============================================================================
        void copyPropertiesFrom (Clip&) override;

        /** The clip's generator, made first (with an empty PATTERNGENERATOR child) when
            the clip has none. */
        PatternGenerator* getPatternGenerator() override;

        //==============================================================================
        /** The current take; with no takes, one empty list shared by every clip. */
        MidiList& getSequence() const;

        /** The current take, or while looping the clip's looped copy of it. The clip
            keeps the copy only until the next change that shapes it: use it at once. */
        MidiList& getSequenceLooped();

        /** A new list holding the clip's loop range of the source repeated over the
            clip's length and offset. */
        static std::unique_ptr<MidiList> createLoopedSequence (const MidiClip&, const MidiList&);

        /** Drops the looped copy and marks the clip changed. */
        void invalidateLoopedSequence();

        /** Moves the start earlier (or later) keeping the end; events move so that
            they keep their time when the start moves earlier. */
        void extendStart (TimePosition newStart);

        /** Puts recorded MIDI (changed in place) into the current take. */
        void mergeInMidiSequence (juce::MidiMessageSequence&, MidiRecordingMode);

        /** Lengthens the note up to the next later note of the sorted array, or for the
            last note of the take up to lastNoteEnd. */
        void legatoNote (MidiNote&, const juce::Array<MidiNote*>& notesSortedByStart,
                         BeatPosition lastNoteEnd, juce::UndoManager*);

        AudioTrack* getAudioTrack() const;

        //==============================================================================
        /** Volume and mute, shared with playback. */
        ClipLevel level;

        /** The grid the clip's MIDI events play on; off by default. */
        const QuantisationType& getQuantisation() const     { return *quantisation; }

        /** Takes the other's grid and amount, but only when its grid differs. */
        void setQuantisation (const QuantisationType&);

        juce::String getGrooveTemplate() const              { return grooveTemplate.get(); }
        void setGrooveTemplate (const juce::String& name)   { grooveTemplate = name; }
        float getGrooveStrength() const                     { return grooveStrength.get(); }
        void setGrooveStrength (float s)                    { grooveStrength = s; }

        /** The template the clip's groove names, or null when it names none the engine
            knows or one that moves nothing. */
        const GrooveTemplate* getActiveGrooveTemplate() const;

        /** True when the clip's groove names a known template that moves notes and takes
            a strength. */
        bool usesGrooveStrength() const;

        LoopedSequenceType getLoopedSequenceType() const;
        void setLoopedSequenceType (LoopedSequenceType t)   { loopedSequenceType = (int) t; }

        BeatDuration getOriginalLength() const              { return originalLength.get(); }

        juce::CachedValue<int> proxyAllowed;
        juce::CachedValue<bool> sendProgramChange, sendBankChange, mpeMode;

        /** Set only while the clip's selected notes are rendered (a SelectedMidiEvents):
            playback then plays only the notes that this selection holds. */
        juce::WeakReference<Selectable> selectedEventsToRender;
        void clearRenderedEventsFilter()                    { selectedEventsToRender = nullptr; }

    private:
        std::unique_ptr<QuantisationType> quantisation;        // bound to the QUANTISATION child
        std::unique_ptr<PatternGenerator> patternGenerator;   // lives while the state has a PATTERNGENERATOR child
        juce::OwnedArray<MidiList> takes;                      // one per SEQUENCE tree, in tree order
        std::unique_ptr<MidiList> loopedSequence;
        juce::ReferenceCountedObjectPtr<MidiCompManager> compManager;   // lives while the state has its COMPS
        juce::ValueTree grooveState;

        juce::CachedValue<float> grooveStrength;
        juce::CachedValue<juce::String> grooveTemplate;
        juce::CachedValue<BeatPosition> loopStartBeats;
        juce::CachedValue<BeatDuration> loopLengthBeats, originalLength;
        juce::CachedValue<int> currentTakeIndex, loopedSequenceType;

        bool isTakeState (const juce::ValueTree& parentTree, const juce::ValueTree& child) const;
        void addTakeFor (const juce::ValueTree&);
        void removeTakeFor (const juce::ValueTree&);
        void rebuildTakes();
        juce::ValueTree getOrCreateTakesState (juce::UndoManager*);
        void putIntoTake (MidiList&, juce::MidiMessageSequence&, MidiRecordingMode);

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiClip)
    };
}
