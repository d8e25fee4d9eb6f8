#pragma once

#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/edit/EditItemID.h"
#include "engine/plugins/Plugin.h"
#include "engine/selection/SelectableList.h"
#include "engine/utilities/Time.h"

#include <juce_data_structures/juce_data_structures.h>

namespace quellmark::engine
{
    class Edit;
    class Track;
    class TrackItem;
    class Clip;
    class ClipTrack;
    class ContainerClip;
    class Modifier;
    class AutomatableEditItem;
    class AudioTrack;
    class TrackOutput;
    class MacroParameterList;
    class MacroParameterElement;
    class MidiClip;
    class SelectionManager;
    class ClipEffect;

    //==============================================================================
    // Questions asked of a whole edit. Each walks the track tree depth first (a
    // track before its sub-tracks) and stops at the first match where it can.
    // Message thread only.

    /** Every track, depth first. */
    juce::Array<Track*> getAllTracks (const Edit&);

    /** The number of tracks, sub-tracks included. */
    int getTotalNumTracks (const Edit&);

    /** The first track with this id, or null. */
    Track* findTrackForID (const Edit&, EditItemID);

    /** The track whose state is this very node (not an equal copy), or null. */
    Track* findTrackForState (const Edit&, const juce::ValueTree&);

    /** Whether the track object is one of the edit's tracks. */
    bool containsTrack (const Edit&, const Track&);

    /** The tracks whose ids are listed, in track order, each once. */
    juce::Array<Track*> findTracksForIDs (const Edit&, const juce::Array<EditItemID>&);

    /** The first audio track, or null. */
    AudioTrack* getFirstAudioTrack (const Edit&);

    /** An audio track's own output; for a folder track holding plugins that process
        audio, the output of the first audio track inside it; otherwise null. */
    TrackOutput* findTrackOutput (Track&);

    /** A set of track numbers: bit n is the track at position n of the depth-first
        order of the first track's edit. Empty when the array is empty or starts with null. */
    juce::BigInteger tracksToBitSet (const juce::Array<Track*>&);

    /** The tracks at the set bits, in ascending order; null for a bit past the last track. */
    juce::Array<Track*> bitSetToTracks (const Edit&, const juce::BigInteger&);

    /** Every track that holds clips, in track order. */
    juce::Array<ClipTrack*> getClipTracks (const Edit&);

    /** The first track whose modifier list holds the modifier, or null. */
    Track* getTrackContainingModifier (const Edit&, const Modifier*);

    /** The modifiers of every track's modifier list, in track order. */
    juce::ReferenceCountedArray<Modifier> getAllModifiers (const Edit&);

    /** Everything that owns automatable parameters: the edit's macro list, then per track
        its macro list and its items, then each master plugin's macro list and the plugin,
        and last the master volume plugin. */
    juce::Array<AutomatableEditItem*> getAllAutomatableEditItems (const Edit&);

    /** The macro parameter lists among getAllAutomatableEditItems(), in that order. */
    juce::Array<MacroParameterList*> getAllMacroParameterLists (const Edit&);

    /** The plugins of every track (with those of their clips, and for an audio track
        the plugins of its audio clips' own lists and plugin effects), then the master
        plugins not listed yet, then, when asked, the master volume plugin. */
    Plugin::Array getAllPlugins (const Edit&, bool includeMasterVolume);

    /** Every clip effect of every audio clip of every audio track, depth first, each
        clip's effects in chain order. */
    juce::Array<ClipEffect*> collectClipEffects (const Edit&);

    /** Everything that has a macro parameter list: the edit's global macros, then every
        track depth first, then every plugin in getAllPlugins() order. */
    juce::Array<MacroParameterElement*> getAllMacroParameterElements (const Edit&);

    /** What can drive a parameter: every modifier of getAllModifiers(), then the macro
        parameters of each element of getAllMacroParameterElements(), in those orders. */
    juce::Array<AutomatableParameter::ModifierSource*> getAllModifierSources (const Edit&);

    //==============================================================================
    /** The first clip on any track (or inside a container clip on one) whose state is
        this very node, or null. */
    Clip* findClipForState (const Edit&, const juce::ValueTree&);

    /** Whether some track holds the clip directly or inside one of its container clips. */
    bool containsClip (const Edit&, const Clip&);

    /** Puts a copy of the clip, with fresh ids throughout, at the end of the clip's
        track (undoably) and returns it; null when the clip is not on a clip track.
        The copy keeps the original's position until the caller moves it. */
    juce::ReferenceCountedObjectPtr<Clip> copyClipOnSameTrack (Clip&);

    /** The container clips among the track's items, in item order. */
    juce::Array<ContainerClip*> getContainerClips (Track&);

    /** The clips in a container clip's own list, in list order. */
    juce::Array<Clip*> getClipsInside (ContainerClip&);

    //==============================================================================
    /** From the earliest start to the latest end of the selected track items; an empty
        range at 0 when none are selected. */
    TimeRange getTimeRangeOfSelectedItems (const SelectableList&);

    /** The selected clips in selection order, with each selected collection replaced by
        the clips it groups; no clip is listed twice. */
    SelectableList getClipsOfSelectionIncludingCollections (const SelectableList&);

    /** Splits each clip of getClipsOfSelectionIncludingCollections() that lies on a clip
        track and holds the time (start <= time < end); returns the new right-hand parts
        in the same order, leaving out clips that could not be split. */
    SelectableList splitClipsAt (const SelectableList&, TimePosition);

    //==============================================================================
    /** A stretch of time on one track. */
    struct TrackTimeSection
    {
        Track* track = nullptr;
        TimeRange range;
    };

    /** The time ranges of the items, merged per track where they touch (within 0.1 ms).
        Items without a track are left out. */
    juce::Array<TrackTimeSection> getTrackTimeSections (const juce::Array<TrackItem*>&);

    //==============================================================================
    // Edits of a stretch of time and moves of selected clips. Each changes the edit
    // through its undo manager, on the message thread.

    /** Cuts the range out of a clip that lies on a clip track, unfreezing the track
        first: a clip inside the range goes, one reaching over both ends is split into
        the parts before and after it, one overlapping an end loses that end. A clip
        the range does not overlap stays as it is. */
    void deleteRegionOfClip (Clip&, TimeRange);

    /** Cuts the range out of the selected clips (and the clips of selected collections
        and of linked clips). Split-off parts join the selection. With closeGap, the
        clips starting after the middle of the range move back by its length: all clips
        of the affected tracks with moveAllSubsequentClipsOnTrack, else the selected ones.
        Warns when no selected clip overlaps the range. */
    void deleteRegionOfSelectedClips (SelectionManager&, TimeRange, bool closeGap, bool moveAllSubsequentClipsOnTrack);

    /** Cuts the range out of every track (or, with onlySelectedTracks, the tracks
        selected in the manager and the tracks inside them) and out of the tempo
        sequence; with closeGap later clips move back by the range's length. Ranges of
        0.1 ms or less are ignored. The manager's selection is the same afterwards. */
    void deleteRegionOfTracks (Edit&, TimeRange, bool onlySelectedTracks, bool closeGap, SelectionManager*);

    /** Where moveSelectedClipsTo() moves the selected clips. */
    enum class ClipMoveTarget
    {
        closeUpToPrevious = 0,      ///< per track, up to the end of the clip before them
        closeUpToNext = 1,          ///< per track, up to the start of the clip after them
        startToPlayCursor = 2,      ///< the selection's start to the play head
        endToPlayCursor = 3         ///< the selection's end to the play head
    };

    /** Slides the selected clips (with their linked clips) to the target, keeping their
        lengths and the gaps between them. */
    void moveSelectedClipsTo (const SelectableList&, Edit&, ClipMoveTarget, bool moveAutomation);

    /** Moves each clip by the delta, its start kept within 0 and the longest edit and
        its length kept as it is. */
    void moveClipsBy (bool moveAutomation, const juce::Array<Clip*>&, TimeDuration delta);

    /** Merges MIDI clips into one new clip on the first clip's track, spanning them
        all, and deletes them. Returns an error text for the user, empty on success. */
    juce::String mergeSelectedClips (juce::Array<MidiClip*>);
}
