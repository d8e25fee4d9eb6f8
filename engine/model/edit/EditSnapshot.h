#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include "engine/model/edit/EditItemID.h"
#include "engine/project/ProjectItemID.h"
#include "engine/utilities/Time.h"

#include <memory>

namespace quellmark::engine
{
    class Engine;
    class EditSnapshotList;

    //==============================================================================
    /**
        A shared, read-only summary of one edit of a project: its length, tempo, time
        signature, key, tracks, markers and the edits it refers to. Other edits use an
        edit through it without opening it.

        At most one snapshot exists per ProjectItemID in the process; get one with
        getEditSnapshot(). Made, read and refreshed on the message thread.
    */
    class EditSnapshot  : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<EditSnapshot>;

        /** The snapshot of this item, made (and read) when there is none yet; null for
            the null id. */
        static Ptr getEditSnapshot (Engine&, ProjectItemID);

        ~EditSnapshot() override;

        //==============================================================================
        struct Marker
        {
            juce::String name;
            juce::Colour colour;
            TimeRange time;
        };

        struct Listener
        {
            virtual ~Listener() = default;

            /** Called after the snapshot has been read again. */
            virtual void editChanged (EditSnapshot&) = 0;
        };

        void addListener (Listener*);
        void removeListener (Listener*);

        //==============================================================================
        /** Reads the edit file of the snapshot's project item again, when the item exists. */
        void refreshFromProjectManager();

        /** Reads the edit file; the name and length are the project item's. A file that
            is no XML EDIT tree leaves the empty summary. */
        void refreshFromEditFile (const juce::File& editFile, const juce::String& itemName, TimeDuration itemLength);

        /** Takes the live edit's tree (shared when the snapshot's own tree is held by
            no one else, else copied) and length; reads nothing yet. */
        void setState (const juce::ValueTree&, TimeDuration editLength);

        /** Reads the summary from the tree it holds, keeping name and length. */
        void refreshCacheFromState();

        /** refreshCacheFromState(), then tells every listener. */
        void refreshAndNotify();

        /** Reads the summary from an EDIT element. */
        void refreshFromXml (const juce::XmlElement&, const juce::String& newName, TimeDuration newLength);

        /** The track index of the n-th audio track, or -1. */
        int getAudioTrackIndex (int n) const;

        /** This snapshot, then every edit it refers to through edit clips, directly or
            not, each once, depth first. */
        juce::ReferenceCountedArray<EditSnapshot> getNestedEditObjects();

        //==============================================================================
        Engine& engine;
        const ProjectItemID itemID;

        juce::File getSourceFile() const                    { return sourceFile; }
        juce::ValueTree getState() const                    { return state; }
        bool isValid() const                                { return state.isValid(); }
        juce::int64 getLastSaveTime() const noexcept        { return lastSaveTime; }
        juce::String getName() const                        { return name; }
        int getNumTracks() const noexcept                   { return numTracks; }
        int getNumAudioTracks() const noexcept              { return numAudioTracks; }
        const juce::StringArray& getTrackNames() const      { return trackNames; }
        const juce::BigInteger& getAudioTracks() const      { return audioTracks; }
        const juce::BigInteger& getMutedTracks() const      { return mutedTracks; }
        const juce::BigInteger& getSoloedTracks() const     { return soloedTracks; }
        const juce::BigInteger& getSoloIsolatedTracks() const   { return soloIsolatedTracks; }
        const juce::Array<EditItemID>& getTrackIDs() const  { return trackIDs; }
        const juce::Array<ProjectItemID>& getEditClipSourceIDs() const  { return editClipSourceIDs; }
        const juce::Array<ProjectItemID>& getClipSourceIDs() const      { return clipSourceIDs; }
        TimeDuration getLength() const noexcept             { return length; }
        TimePosition getMarkIn() const noexcept             { return markIn; }
        TimePosition getMarkOut() const noexcept            { return markOut; }
        bool areMarksActive() const noexcept                { return marksActive; }
        double getTempo() const noexcept                    { return tempo; }
        int getTimeSigNumerator() const noexcept            { return timeSigNumerator; }
        int getTimeSigDenominator() const noexcept          { return timeSigDenominator; }
        int getPitch() const noexcept                       { return pitch; }
        const juce::Array<Marker>& getMarkers() const       { return markers; }

    private:
        EditSnapshot (Engine&, ProjectItemID);

        std::shared_ptr<EditSnapshotList> listHolder;

        juce::File sourceFile;
        juce::ValueTree state;
        juce::int64 lastSaveTime = 0;
        juce::String name;
        int numTracks = 0, numAudioTracks = 0;
        juce::StringArray trackNames;
        juce::BigInteger audioTracks, mutedTracks, soloedTracks, soloIsolatedTracks;
        juce::Array<EditItemID> trackIDs;
        juce::Array<ProjectItemID> editClipSourceIDs, clipSourceIDs;
        TimeDuration length;
        TimePosition markIn, markOut;
        bool marksActive = false;
        double tempo = 0.0;
        int timeSigNumerator = 4, timeSigDenominator = 4;
        int pitch = 60;
        juce::Array<Marker> markers;
        juce::ListenerList<Listener> listeners;

        void clear();
        void readTracks (const juce::XmlElement& parent, int& audioTrackCounter);
        void readMarkers (const juce::XmlElement& markerTrack);

        JUCE_DECLARE_NON_COPYABLE (EditSnapshot)
    };
}
