#include "engine/model/edit/EditInsertPoint.h"

#include "engine/model/clips/Clip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/tracks/TrackItem.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/CrashTracer.h"

#include <algorithm>

namespace quellmark::engine
{
    namespace
    {
        Track* findFirstTrackWithID (const Edit& edit, EditItemID id)
        {
            Track* found = nullptr;

            if (id.isValid())
                edit.visitAllTracksRecursive ([&] (Track& t)
                {
                    if (t.itemID != id)
                        return true;

                    found = &t;
                    return false;
                });

            return found;
        }

        // The selected tracks or, when none is selected, the tracks of the selected
        // items, each once, in selection order.
        juce::Array<Track*> getTracksOfSelection (const SelectableList& selection)
        {
            juce::Array<Track*> tracks;

            for (auto* s : selection)
                if (auto* t = dynamic_cast<Track*> (s))
                    tracks.addIfNotAlreadyThere (t);

            if (tracks.isEmpty())
                for (auto* s : selection)
                    if (auto* item = dynamic_cast<TrackItem*> (s))
                        if (auto* t = item->getTrack())
                            tracks.addIfNotAlreadyThere (t);

            return tracks;
        }

        // The selected clip tracks or, when none is selected, the clip track of every
        // selected clip (null for a clip inside a container clip), repeats kept.
        juce::Array<ClipTrack*> getClipTracksOfSelection (const SelectableList& selection)
        {
            juce::Array<ClipTrack*> tracks;

            for (auto* s : selection)
                if (auto* t = dynamic_cast<ClipTrack*> (s))
                    tracks.addIfNotAlreadyThere (t);

            if (tracks.isEmpty())
                for (auto* s : selection)
                    if (auto* clip = dynamic_cast<Clip*> (s))
                        tracks.add (clip->getClipTrack());

            return tracks;
        }
    }

    EditInsertPoint::EditInsertPoint (Edit& e)  : edit (e)
    {
        JUCE_ASSERT_MESSAGE_THREAD
    }

    void EditInsertPoint::chooseInsertPoint (Track::Ptr& track, TimePosition& time,
                                             bool pastingInToSelectedTracks, SelectionManager* selectionManager)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        chooseInsertPoint (track, time, pastingInToSelectedTracks, selectionManager,
                           [] (Track& t) { return t.isAudioTrack() || t.isFolderTrack(); });
    }

    void EditInsertPoint::chooseInsertPoint (Track::Ptr& track, TimePosition& time,
                                             bool pastingInToSelectedTracks, SelectionManager* selectionManager,
                                             const std::function<bool (Track&)>& allowedTrack)
    {
        CRASH_TRACER
        JUCE_ASSERT_MESSAGE_THREAD

        track = findFirstTrackWithID (edit, nextInsertPointTrack);
        time = nextInsertPointTime;

        if ((nextInsertIsAfterSelected || pastingInToSelectedTracks) && selectionManager != nullptr)
        {
            const auto selection = selectionManager->getSelectedObjects();
            auto candidates = getTracksOfSelection (selection);

            std::stable_sort (candidates.begin(), candidates.end(), [] (Track* a, Track* b)
            {
                return a->getIndexInEditTrackList() < b->getIndexInEditTrackList();
            });

            if (auto* first = candidates.getFirst())
                track = first;

            // LATER(TransportControl): round the time with the transport's snap type while it
            // snaps to the timecode; the transport keeps no snap type yet, so the time is taken as it is.
            const auto range = getTimeRangeOfSelectedItems (selection);

            if (range.getEnd() > range.getStart())
                time = range.getEnd();
        }

        while (track != nullptr && ! allowedTrack (*track))
            track = track->getSiblingTrack (1, false);

        if (track == nullptr && selectionManager != nullptr)
        {
            const auto candidates = getClipTracksOfSelection (selectionManager->getSelectedObjects());

            if (! candidates.isEmpty())
            {
                const auto allTracks = getAllTracks (edit);
                const auto indexOf = [&allTracks] (ClipTrack* t) { return allTracks.indexOf (t); };

                auto* best = candidates.getFirst();

                for (auto* candidate : candidates)
                    if (indexOf (candidate) < indexOf (best))
                        best = candidate;

                track = best;
            }
        }

        if (track == nullptr)
        {
            edit.ensureNumberOfAudioTracks (1);
            track = getFirstAudioTrack (edit);
        }
    }
}
