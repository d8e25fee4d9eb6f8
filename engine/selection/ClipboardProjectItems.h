#pragma once

#include "engine/project/ProjectItemID.h"
#include "engine/selection/Clipboard.h"
#include "engine/utilities/Time.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quellmark::engine
{
    class AudioTrack;
    class Engine;
    class Project;

    //==============================================================================
    /** Project items copied as their ids, pasted into an edit as clips: a wave clip for
        an audio file, one MIDI clip per part of a MIDI file, an edit clip for an edit. */
    class Clipboard::ProjectItems  : public Clipboard::ContentType
    {
    public:
        struct CopiedProjectItem
        {
            ProjectItemID itemID;
            TimeRange range;    ///< the part of the item that was copied
        };

        ProjectItems() = default;
        explicit ProjectItems (std::vector<CopiedProjectItem>);

        using ContentType::pasteIntoEdit;

        /** True when at least one clip was made. The place comes from the insert point,
            not from the options' target. */
        bool pasteIntoEdit (const PasteOptions&) const override;

        /** Adds the items to another project; true when the list is not empty. */
        bool addToProject (Project&) const;

        std::vector<CopiedProjectItem> items;
    };

    /** What the user chose for one paste of project items. */
    struct ProjectItemPasteChoices
    {
        bool importTempoChanges = false;    ///< take over tempo and time-signature changes of MIDI files
        bool separateTracks = false;        ///< each item on the next track, else one after another
        bool snapToBwav = false;            ///< wave clips go to their files' recorded time stamps
    };

    /** Asks whatever the items call for (tempo changes of MIDI files, one or separate
        tracks, BWAV time stamps) and updates the choices. */
    void askProjectItemPasteChoices (Engine&, const Clipboard::ProjectItems&, ProjectItemPasteChoices&);

    /** The first audio track at or after this depth-first index, or a new one appended
        at the top level; null when none could be made. */
    juce::ReferenceCountedObjectPtr<AudioTrack> findOrAddAudioTrackFrom (Edit&, int trackIndex);

    /** Puts each part of the MIDI file on its own MIDI clip, parts that follow one
        another sharing a track, starting on the track at trackIndex (left at the index
        of the last track used). All clips cover the file's length rounded up to whole
        beats. Returns the latest end of the clips made, or start when none was made. */
    TimePosition pasteMIDIFileIntoEdit (Edit&, const juce::File& midiFile, int& trackIndex,
                                        TimePosition start, bool importTempoChanges);
}
