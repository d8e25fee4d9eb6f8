#pragma once

#include "engine/model/clips/ClipPosition.h"
#include "engine/model/edit/Exportable.h"
#include "engine/model/tracks/TrackItem.h"
#include "engine/plugins/Plugin.h"
#include "engine/utilities/AtomicWrapper.h"
#include "engine/utilities/Time.h"
#include "engine/utilities/ValueConverters.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace quellmark::engine
{
    class ClipOwner;
    class ClipTrack;
    class PatternGenerator;
    class PluginList;
    class SelectionManager;
    class Track;

    //==============================================================================
    /**
        The base of every clip kind: a thin, counted object over one clip state of its
        owner (a clip track or a container clip).

        Clips are made only by their owner's clip list, through getClipForState. Every
        change is a write to the state through the edit's undo manager; the clip learns
        of each one (its own writes, undo, scripts) by listening to the state.

        Positions are clamped, never refused: starts and ends lie within the longest
        edit, ends are not before starts and offsets are not negative.

        Message thread only, except the speed ratio, which the audio thread reads.
    */
    class Clip  : public TrackItem,
                  public Exportable,
                  public juce::ValueTree::Listener
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Clip>;
        using Array = juce::ReferenceCountedArray<Clip>;

        /** How a clip follows tempo changes; stored as "sync". */
        enum SyncType
        {
            syncBarsBeats = 0,  ///< placed in beats: moves with tempo changes
            syncAbsolute = 1    ///< keeps its time in seconds
        };

        Clip (const juce::ValueTree&, ClipOwner&, EditItemID, Type);
        ~Clip() override;

        /** Clips that play media override these; by default there is none. */
        juce::Array<ItemReference> getReferencedItems() override                        { return {}; }
        void reassignReferencedItem (const ItemReference&, ProjectItemID, double) override  {}

        //==============================================================================
        /** Whether the tree is a state of one of the clip kinds. */
        static bool isClipState (const juce::ValueTree&);

        /** Makes the object of the state's kind, uninitialised; null for other states. */
        static Ptr createClipForState (const juce::ValueTree&, EditItemID, ClipOwner&);

        /** The live clip of the state's id, or a new, initialised one. */
        static Ptr getClipForState (const juce::ValueTree&, ClipOwner&);

        /** Makes the clip of an EDITCLIP state. */
        static Ptr createEditClipForState (const juce::ValueTree&, EditItemID, ClipOwner&);

        //==============================================================================
        juce::String getName() const override;
        Track* getTrack() const override;
        bool isGrouped() const override;
        TrackItem* getGroupClip() const override;
        ClipPosition getPosition() const override;

        //==============================================================================
        virtual void initialise();
        virtual void flushStateToValueTree();
        virtual void sourceMediaChanged();
        virtual void tempoOrPitchChanged() {}

        /** The tempo, key or chords of the edit changed; clips whose content follows
            them update it. Does nothing by default. */
        virtual void musicalContextChanged() {}

        virtual bool isMidi() const = 0;
        virtual bool canBeAddedTo (ClipOwner&) = 0;
        virtual bool canSearchForMissingSource() const          { return false; }
        virtual TimeDuration getMaximumLength()                 { return maximumEditLength; }
        virtual juce::Array<TimePosition> getInterestingTimes();

        virtual bool canLoop() const                            { return false; }
        virtual bool isLooping() const                          { return false; }
        virtual bool beatBasedLooping() const                   { return false; }
        virtual void setNumberOfLoops (int)                     {}
        virtual void disableLooping()                           {}
        virtual BeatPosition getLoopStartBeats() const          { return {}; }
        virtual TimePosition getLoopStart() const               { return {}; }
        virtual BeatDuration getLoopLengthBeats() const         { return {}; }
        virtual TimeDuration getLoopLength() const              { return {}; }
        virtual void setLoopRange (TimeRange)                   {}
        virtual void setLoopRangeBeats (BeatRange)              {}

        virtual bool isMuted() const = 0;
        virtual void setMuted (bool)                            {}

        virtual void setSyncType (SyncType);
        SyncType getSyncType() const                            { return (SyncType) syncType.get(); }

        /** Clamped to 0.01..20; writes only a change. */
        virtual void setSpeedRatio (double);
        double getSpeedRatio() const                            { return speedRatio.get(); }

        /** Scales the clip about the pivot time (MIDI and step clips, audio clips
            without auto-tempo); the speed ratio is divided by the factor. */
        virtual void rescale (TimePosition pivot, double factor);

        virtual juce::Colour getColour() const                  { return colour.get(); }
        void setColour (juce::Colour c)                         { colour = c; }

        virtual void clipHook()                                 {}

        virtual bool addClipPlugin (const Plugin::Ptr&, SelectionManager&)  { return false; }
        virtual Plugin::Array getAllPlugins()                   { return {}; }
        virtual void sendMirrorUpdateToAllPlugins (Plugin&) const {}
        virtual PluginList* getPluginList()                     { return nullptr; }

        virtual juce::Colour getDefaultColour() const = 0;

        virtual void clearTakes()                               {}
        virtual bool hasAnyTakes() const                        { return false; }
        virtual juce::StringArray getTakeDescriptions() const   { return {}; }
        virtual void setCurrentTake (int)                       {}
        virtual int getCurrentTake() const                      { return 0; }
        virtual int getNumTakes (bool /*includeComps*/)         { return 0; }
        virtual bool isCurrentTakeComp()                        { return false; }
        virtual void setShowingTakes (bool);
        virtual bool isShowingTakes() const                     { return showingTakes.get(); }
        virtual Array unpackTakes (bool /*toNewTracks*/)        { return {}; }

        /** Copies name, speed, source, colour, sync and "showingTakes" without undo;
            kinds add their own content. */
        virtual void copyPropertiesFrom (Clip&);

        virtual PatternGenerator* getPatternGenerator()         { return nullptr; }

        virtual void setParent (ClipOwner*);

        /** The marked points of the source, in seconds from the clip's start. */
        virtual juce::Array<TimeDuration> getRescaledMarkPoints() const;

        //==============================================================================
        void changed() override;

        //==============================================================================
        void setPosition (ClipPosition);
        void setStart (TimePosition newStart, bool preserveSync, bool keepLength);
        void setLength (TimeDuration);
        void setEnd (TimePosition newEnd, bool preserveSync);
        void setOffset (TimeDuration);

        /** Beats counted from the content start (start - offset). */
        BeatPosition getContentBeatAtTime (TimePosition) const;
        TimePosition getTimeOfContentBeat (BeatPosition) const;

        /** The beats between the clip's start and end. */
        BeatDuration getLengthInBeats() const;

        /** The offset in beats at the tempo in force at the clip's start. */
        BeatDuration getOffsetInBeats() const;

        /** The time d beats after the beat of the clip's start. */
        TimePosition getTimeOfBeatFromStart (BeatDuration) const;

        //==============================================================================
        void setName (const juce::String&);
        void setGroup (EditItemID);
        EditItemID getGroupID() const                           { return groupID.get(); }
        juce::String getLinkID() const                          { return linkID.get(); }

        void setCurrentSourceFile (const juce::File&);
        juce::File getCurrentSourceFile() const                 { return currentSourceFile; }

        ClipOwner* getParent() const noexcept                   { return parent; }
        ClipTrack* getClipTrack() const;

        /** Takes the state out of its parent tree (with undo); the owner's list then lets
            the clip go. */
        void removeFromParent();

        /** Moves the clip to another clip track; false when the target is no clip track
            or does not take this kind. A frozen target leaves the clip where it is. */
        bool moveTo (ClipOwner&);

        /** Makes the clips that share this clip's link id like this one. */
        void updateLinkedClips();

        //==============================================================================
        /** Told of MIDI messages sent out for the clip (the step editor listens). */
        struct Listener
        {
            virtual ~Listener() = default;
            virtual void midiMessageGenerated (Clip&, const juce::MidiMessage&) = 0;
        };

        void addListener (Listener* l)                          { listeners.add (l); }
        void removeListener (Listener* l)                       { listeners.remove (l); }

        //==============================================================================
        juce::ValueTree state;

    protected:
        juce::CachedValue<juce::String> clipName;
        juce::CachedValue<TimePosition> clipStart;
        juce::CachedValue<TimeDuration> clipLength, clipOffset;
        juce::CachedValue<juce::Colour> colour;
        juce::CachedValue<AtomicWrapper<double>> speedRatio;
        juce::CachedValue<juce::String> sourceFileReference;
        juce::CachedValue<EditItemID> groupID;
        juce::CachedValue<juce::String> linkID;
        juce::CachedValue<int> syncType;
        juce::CachedValue<bool> showingTakes;

        ClipOwner* parent = nullptr;
        Track* parentTrack = nullptr;     // the parent as a track, kept so that it can be asked while the owner is being destroyed
        juce::File currentSourceFile;
        bool isInitialised = false;
        bool isUpdatingLinkedClips = false;
        juce::ListenerList<Listener> listeners;

        /** Tells the folder tracks above the clip's track to rebuild their collection clips. */
        void markFoldersDirty();

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeParentChanged (juce::ValueTree&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}

    private:
        struct LinkedClipsUpdater;
        std::unique_ptr<LinkedClipsUpdater> linkedClipsUpdater;

        void updateParent();
        void unfreezeTrack();

        JUCE_DECLARE_WEAK_REFERENCEABLE (Clip)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Clip)
    };
}
