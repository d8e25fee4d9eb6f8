#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include "engine/model/edit/EditItemID.h"
#include "engine/model/edit/ValueTreeObjectList.h"
#include "engine/selection/Selectable.h"
#include "engine/utilities/Time.h"
#include "engine/utilities/ValueConverters.h"

#include <memory>

namespace quellmark::engine
{
    class Edit;
    class Track;

    //==============================================================================
    /**
        The edit's comp groups. Audio tracks of one group take turns: each comp cuts its
        timeline into consecutive sections naming the one track heard there, and the
        other tracks of the group are muted during it.

        The comps are the TRACKCOMP children of the edit's TRACKCOMPS tree; a comp's
        index among them is the group number that tracks store. Made and initialised on the
        thread that builds the edit and destroyed with it; otherwise used on the
        message thread only.
    */
    class TrackCompManager
    {
    public:
        explicit TrackCompManager (Edit&);
        ~TrackCompManager();

        /** Binds to the edit's TRACKCOMPS tree, replacing the comps of any earlier tree. */
        void initialise (const juce::ValueTree& trackCompsState);

        //==============================================================================
        /** One name per comp; an unnamed comp is "Comp Group" and its 0-based index. */
        juce::StringArray getCompNames() const;

        /** "<None>" for -1; an index past the list gets a made-up "Comp Group N". */
        juce::String getCompName (int index) const;

        /** Renames a comp undoably; an index past the list is ignored. */
        void setCompName (int index, const juce::String& name);

        //==============================================================================
        /** One section of a comp: the track heard from the end of the section before it
            up to its own end, in the comp's time format. No track means silence. */
        struct CompSection  : public juce::ReferenceCountedObject
        {
            using Ptr = juce::ReferenceCountedObjectPtr<CompSection>;

            explicit CompSection (const juce::ValueTree&);
            ~CompSection() override;

            /** Re-reads "track" or "end" after the tree changed. */
            void updateFrom (const juce::Identifier&);

            static void setTrack (juce::ValueTree sectionState, EditItemID, juce::UndoManager*);

            juce::ValueTree state;
            EditItemID trackID;
            double end = 0.0;

            JUCE_DECLARE_WEAK_REFERENCEABLE (CompSection)
            JUCE_DECLARE_NON_COPYABLE (CompSection)
        };

        //==============================================================================
        class TrackComp  : public Selectable,
                           public juce::ReferenceCountedObject,
                           public ValueTreeObjectList<CompSection>
        {
        public:
            using Ptr = juce::ReferenceCountedObjectPtr<TrackComp>;

            enum class TimeFormat
            {
                seconds = 0,
                beats = 1
            };

            TrackComp (Edit&, const juce::ValueTree&);
            ~TrackComp() override;

            juce::String getSelectableDescription() override;

            /** A section with the span it covers; end is never before start. */
            struct SectionWithTime
            {
                CompSection* section = nullptr;
                double start = 0.0, end = 0.0;
            };

            /** The sections naming the track in order, or all sections for null. */
            juce::Array<SectionWithTime> getSectionsForTrack (const Track*) const;

            /** The times, in seconds, in which the track is heard: its sections widened by
                half the crossfade on each side, with overlapping neighbours cut in the
                middle of their overlap. */
            juce::Array<TimeRange> getNonMuteTimes (const Track&, double crossfadeSeconds) const;

            /** The gaps between sorted, non-overlapping ranges, from the first range's start
                (or 0 when that is later) to the end of time. */
            static juce::Array<TimeRange> getMuteTimes (const juce::Array<TimeRange>& nonMuteTimes);

            /** The span, in seconds, of every section that has a track, widened by half the
                "compCrossfadeMs" setting on each side; empty at 0 without such sections. */
            TimeRange getTimeRange() const;

            /** Inserts a section for the track (null: a silent gap) ending at the position. */
            CompSection* addSection (const Track*, double endPosition);

            /** Splits the section containing the position there; the new section takes the
                first half and the old one's track (none when no section contains it). */
            CompSection* splitSectionAt (double position);

            /** Moves a section's start by the distance, keeping its length; the sections it
                then covers are removed and the one before it ends where it starts. */
            void moveSection (CompSection*, double distance);

            /** Sets a section's end, removing the sections it then covers; a section never
                becomes shorter than 0.01. */
            void moveSectionEnd (CompSection*, double newEnd);

            /** Removes a section, or turns it into a silent gap when a section with a track
                follows it. */
            void removeSection (CompSection*);

            /** Removes the sections other than sectionToKeep that lie within the range, and
                the empty ones, walking back from the last. Returns how many went. */
            int removeSectionsWithinRange (juce::Range<double>, CompSection* sectionToKeep);

            /** Converts every section end after the comp's time format changed. */
            void convertSectionTimes (TimeFormat oldFormat, TimeFormat newFormat);

            Edit& edit;
            juce::ValueTree state;

            juce::CachedValue<juce::String> name;
            juce::CachedValue<TimeFormat> timeFormat;
            juce::CachedValue<juce::Colour> includedColour, excludedColour;

        private:
            juce::UndoManager* getUndoManager() const;
            CompSection* insertSection (EditItemID, double endPosition);
            int indexOfSection (const CompSection*) const;
            TimePosition toSeconds (double position) const;

            bool isSuitableType (const juce::ValueTree&) const override;
            CompSection* createNewObject (const juce::ValueTree&) override;
            void deleteObject (CompSection*) override;
            void newObjectAdded (CompSection*) override {}
            void objectRemoved (CompSection*) override {}
            void objectOrderChanged() override {}

            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

            JUCE_DECLARE_NON_COPYABLE (TrackComp)
        };

        //==============================================================================
        /** The comps, in the order of their trees. */
        class TrackCompList  : public ValueTreeObjectList<TrackComp>
        {
        public:
            TrackCompList (Edit&, const juce::ValueTree& trackCompsState);
            ~TrackCompList() override;

            Edit& edit;

        private:
            bool isSuitableType (const juce::ValueTree&) const override;
            TrackComp* createNewObject (const juce::ValueTree&) override;
            void deleteObject (TrackComp*) override;
            void newObjectAdded (TrackComp*) override {}
            void objectRemoved (TrackComp*) override {}
            void objectOrderChanged() override {}

            JUCE_DECLARE_NON_COPYABLE (TrackCompList)
        };

        //==============================================================================
        int getNumTrackComps() const;

        /** The comp of a group number, or null. */
        TrackComp* getTrackComp (int index) const;

        Edit& edit;
        juce::ValueTree state;

    private:
        std::unique_ptr<TrackCompList> list;

        JUCE_DECLARE_NON_COPYABLE (TrackCompManager)
    };
}

namespace juce
{
    /** Stored as its number: 0 seconds, 1 beats. */
    template <>
    struct VariantConverter<quellmark::engine::TrackCompManager::TrackComp::TimeFormat>
    {
        using TimeFormat = quellmark::engine::TrackCompManager::TrackComp::TimeFormat;

        static TimeFormat fromVar (const var& v)    { return static_cast<int> (v) == 1 ? TimeFormat::beats : TimeFormat::seconds; }
        static var toVar (TimeFormat f)             { return static_cast<int> (f); }
    };
}
