#pragma once

#include "engine/model/edit/EditItemID.h"
#include "engine/plugins/Plugin.h"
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

    /** The plugins of every track (with those of their clips), then the master plugins
        not listed yet, then, when asked, the master volume plugin. */
    Plugin::Array getAllPlugins (const Edit&, bool includeMasterVolume);

    //==============================================================================
    /** The first clip on any track (or inside a container clip on one) whose state is
        this very node, or null. */
    Clip* findClipForState (const Edit&, const juce::ValueTree&);

    /** Whether some track holds the clip directly or inside one of its container clips. */
    bool containsClip (const Edit&, const Clip&);

    /** The container clips among the track's items, in item order. */
    juce::Array<ContainerClip*> getContainerClips (Track&);

    /** The clips in a container clip's own list, in list order. */
    juce::Array<Clip*> getClipsInside (ContainerClip&);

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
}
