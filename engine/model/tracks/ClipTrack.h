#pragma once

#include "engine/model/clips/ClipOwner.h"
#include "engine/model/tracks/Track.h"
#include "engine/model/tracks/TrackItem.h"

namespace quellmark::engine
{
    class CollectionClip;
    class MidiClip;
    class SelectionManager;

    //==============================================================================
    /**
        The base of every track that holds clips on its lane: audio, marker, chord and
        arranger tracks.

        The clip owner part keeps the clip objects in step with the clip states of the
        track's state; this class adds the track items the arrangement draws (the clips
        and the collection clips of their groups, in start order), space insertion,
        taking clips from other owners and inserting new ones.
    */
    class ClipTrack  : public Track,
                       public ClipOwner
    {
    public:
        ClipTrack (Edit&, const juce::ValueTree&, double defaultHeight, double minHeight, double maxHeight);
        ~ClipTrack() override;

        //==============================================================================
        void initialise() override;
        void flushStateToValueTree() override;

        /** Only the clips of this track; sub-tracks are not searched. */
        Clip* findClipForID (EditItemID) const override;

        int getNumTrackItems() override;
        TrackItem* getTrackItem (int) override;
        int indexOfTrackItem (TrackItem*) override;
        int getIndexOfNextTrackItemAt (TimePosition) override;
        TrackItem* getNextTrackItemAt (TimePosition) override;

        /** Moves the plugin automation and every clip whose middle lies at or after
            the time, walking back from the last clip. */
        void insertSpaceIntoTrack (TimePosition, TimeDuration) override;

        bool containsPlugin (const Plugin*) const override;

        /** The track's plugins, then those of each clip (and of the clips inside
            container clips). */
        Plugin::Array getAllPlugins() const override;
        void sendMirrorUpdateToAllPlugins (Plugin&) const override;

        //==============================================================================
        juce::ValueTree& getClipOwnerState() override           { return state; }
        Selectable* getClipOwnerSelectable() override           { return this; }
        Edit& getClipOwnerEdit() override                       { return edit; }

        //==============================================================================
        /** Moves the clip's state from its owner onto this track, unless the track
            already holds as many clips as an owner may; then the user is told and the
            clip stays where it was. */
        bool addClip (Clip*);

        Clip* insertClipWithState (juce::ValueTree);

        /** Inserts an empty clip of the kind; when a selection manager is given the new
            clip becomes its only selection and is scrolled into view. */
        Clip* insertNewClip (TrackItem::Type, const juce::String& name, ClipPosition, SelectionManager*);
        Clip* insertNewClip (TrackItem::Type, TimeRange, SelectionManager*);
        MidiClip* insertMIDIClip (TimeRange, SelectionManager*);

        /** Replaces every collection clip that holds the new one's first clip. */
        void addCollectionClip (CollectionClip*);

        /** The start, marks and end of every clip, sorted. */
        juce::Array<TimePosition> findAllTimesOfInterest();

        //==============================================================================
        /** The collection clips of the track, at most one per clip group, kept in step
            with the "groupID", "start" and "length" of the clips below the track. */
        class CollectionClipList;

        CollectionClipList& getCollectionClipList() const noexcept     { return *collectionClipList; }

        void clipCreated (Clip&) override;
        void clipAddedOrRemoved() override;
        void clipOrderChanged() override;
        void clipPositionChanged() override;

    private:
        friend class CollectionClipList;

        std::unique_ptr<CollectionClipList> collectionClipList;
        bool trackItemsDirty = false;
        juce::Array<TrackItem*> trackItems;

        void refreshTrackItems();
        void addToCollectionClip (Clip&);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipTrack)
    };
}

namespace quellmark::engine
{
    class ClipTrack::CollectionClipList  : private juce::ValueTree::Listener
    {
    public:
        explicit CollectionClipList (ClipTrack&);
        ~CollectionClipList() override;

        /** The collection clip of the group, made and appended when there is none. */
        CollectionClip* findOrCreateCollectionClip (EditItemID groupID);

        CollectionClip* findCollectionClip (EditItemID groupID) const;

        /** The collection clip whose clips include this one, or null. */
        CollectionClip* findCollectionClipHolding (const Clip&) const;

        juce::ReferenceCountedArray<CollectionClip> collectionClips;

    private:
        friend class ClipTrack;

        ClipTrack& clipTrack;
        juce::ValueTree state;

        void removeFromCollectionClips (Clip&);

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollectionClipList)
    };
}
