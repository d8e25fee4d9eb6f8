#pragma once

#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipPosition.h"
#include "engine/model/tracks/TrackItem.h"
#include "engine/project/ProjectItemID.h"
#include "engine/utilities/Time.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace quellmark::engine
{
    class EditClip;
    class MidiClip;
    class Selectable;
    class Track;
    class WaveAudioClip;

    //==============================================================================
    /**
        Anything that holds clips: clip tracks and container clips.

        The owner's clips are the clip children of one state tree; its clip list keeps
        one Clip for each of them and keeps the children ordered: automation, clips by
        start, plugins, output devices, LFOs.
    */
    class ClipOwner
    {
    public:
        ClipOwner();
        virtual ~ClipOwner();

        /** The tree whose clip children the owner holds. */
        virtual juce::ValueTree& getClipOwnerState() = 0;
        virtual Selectable* getClipOwnerSelectable() = 0;
        virtual Edit& getClipOwnerEdit() = 0;

        /** The list has made a clip object for a child. */
        virtual void clipCreated (Clip&) = 0;
        /** A clip entered or left the list. */
        virtual void clipAddedOrRemoved() = 0;
        /** The list changed its order. */
        virtual void clipOrderChanged() = 0;
        /** A clip below the owner's tree changed its start or length; also called once
            when the edit has finished loading. */
        virtual void clipPositionChanged() = 0;

        /** The clips in the order of the state's children. */
        const juce::Array<Clip*>& getClips() const;

    protected:
        /** Builds the clip list over the state; does nothing the second time. */
        void initialiseClipOwner (Edit&, juce::ValueTree clipParentState);

    private:
        struct ClipList;
        std::unique_ptr<ClipList> clipList;

        JUCE_DECLARE_NON_COPYABLE (ClipOwner)
    };

    //==============================================================================
    /** Whether a new clip first clears the clips in its time range. */
    enum class DeleteExistingClips
    {
        no,
        yes
    };

    /** Adds a clip state to the owner (with undo), after giving it the defaults of new
        clips. Refused, with a message to the user, when the owner is full. */
    Clip* insertClipWithState (ClipOwner&, juce::ValueTree);

    /** Fills the state (or a new one of the kind, when the given tree is invalid) with
        the name, position and a new id, and inserts it. Null for starts at or beyond
        the longest edit. */
    Clip* insertClipWithState (ClipOwner&, const juce::ValueTree& stateToUse, const juce::String& name,
                               TrackItem::Type, ClipPosition, DeleteExistingClips);

    Clip* insertNewClip (ClipOwner&, TrackItem::Type, const juce::String& name, TimeRange);
    WaveAudioClip* insertWaveClip (ClipOwner&, const juce::String& name, ProjectItemID, ClipPosition, DeleteExistingClips);
    WaveAudioClip* insertWaveClipForFile (ClipOwner&, const juce::String& name, const juce::File&, ClipPosition, DeleteExistingClips);
    MidiClip* insertMIDIClip (ClipOwner&, const juce::String& name, TimeRange);
    EditClip* insertEditClip (ClipOwner&, TimeRange, ProjectItemID);

    /** Cuts the range out of the owner's clips; returns the right-hand parts made by
        splitting clips that reach over both ends. */
    juce::Array<Clip*> deleteRegion (ClipOwner&, TimeRange);
    juce::Array<Clip*> deleteRegion (Clip&, TimeRange);

    /** Splits every clip of the owner that holds the time; the array holds one entry per
        such clip, null where that clip could not be split. */
    juce::Array<Clip*> split (ClipOwner&, TimePosition);

    /** Splits the clip at the time and returns the new right-hand part, or null. */
    Clip* split (Clip&, TimePosition);

    bool isFixedTrack (const Track&);
    bool canContainMIDI (const ClipOwner&);

    juce::ValueTree createNewClipState (const juce::String& name, TrackItem::Type, EditItemID, ClipPosition);

    /** Writes name, start, length, offset and id without undo. */
    void setClipStateProperties (juce::ValueTree&, const juce::String& name, EditItemID, ClipPosition);

    /** The name with its trailing number counted on ("Take9" gives "Take10"), or with
        " 2" added when it ends in no digit. */
    juce::String getNextClipName (const juce::String&);
}
