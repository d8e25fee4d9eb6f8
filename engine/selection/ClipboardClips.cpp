#include "engine/selection/ClipboardClips.h"

#include "engine/model/automation/AutomatableParameter.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditInsertPoint.h"
#include "engine/model/edit/EditUtilities.h"
#include "engine/model/edit/MarkerManager.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TempoSetting.h"
#include "engine/model/tracks/ArrangerTrack.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/ChordTrack.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/MarkerTrack.h"
#include "engine/playback/TransportControl.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/Engine.h"
#include "engine/utilities/EngineBehaviour.h"
#include "engine/utilities/identifiers/AudioFileIdentifiers.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"

#include <algorithm>
#include <map>

namespace quellmark::engine
{
    namespace
    {
        constexpr double wholeEditSeconds = 172800.0;

        int findTrackPosition (const juce::Array<Track*>& allTracks, Track* track)
        {
            return allTracks.indexOf (track);
        }

        double overlapLength (TimeRange a, TimeRange b)
        {
            return std::max (0.0, (std::min (a.getEnd(), b.getEnd()) - std::max (a.getStart(), b.getStart())).inUnits());
        }

        juce::String getResamplingQualityName (const juce::var& stored)
        {
            const auto name = stored.toString();
            return name == "sincFast" || name == "sincMedium" || name == "sincBest" ? name : juce::String ("lagrange");
        }

        ClipOwner* findTargetOwner (Edit& edit, const juce::ValueTree& clipState, Track& firstTrack, int trackOffset)
        {
            if (clipState.hasType (IDs::MARKERCLIP))      return edit.getMarkerTrack();
            if (clipState.hasType (IDs::CHORDCLIP))       return edit.getChordTrack();
            if (clipState.hasType (IDs::ARRANGERCLIP))    return edit.getArrangerTrack();

            auto* track = trackOffset == 0 ? &firstTrack : firstTrack.getSiblingTrack (trackOffset, false);

            // The fixed tracks only take the clips of their own kind.
            if (track == nullptr || isFixedTrack (*track))
                return nullptr;

            return dynamic_cast<ClipTrack*> (track);
        }

        juce::Array<ClipTrack*> collectTracksForInsertPaste (Edit& edit, EditInsertPoint& insertPoint,
                                                             SelectionManager* selectionManager)
        {
            juce::Array<ClipTrack*> tracks;
            bool anyFolderSelected = false;

            if (selectionManager != nullptr)
            {
                const auto selection = selectionManager->getSelectedObjects();

                for (auto* s : selection)
                    if (auto* t = dynamic_cast<ClipTrack*> (s))
                        tracks.addIfNotAlreadyThere (t);

                for (auto* s : selection)
                {
                    if (auto* folder = dynamic_cast<FolderTrack*> (s))
                    {
                        anyFolderSelected = true;

                        for (auto* t : folder->getAllAudioSubTracks (true))
                            tracks.addIfNotAlreadyThere (t);
                    }
                }

                for (auto* s : selection)
                {
                    if (auto* clip = dynamic_cast<Clip*> (s))
                    {
                        if (auto* t = clip->getClipTrack())
                        {
                            tracks.addIfNotAlreadyThere (t);

                            if (insertPoint.lockCount == 0)
                            {
                                const auto position = edit.getTransport().getPosition();
                                insertPoint.nextInsertPointTime = position > TimePosition() ? position : TimePosition();
                                insertPoint.nextInsertPointTrack = t->itemID;
                            }
                        }
                    }
                }
            }

            if (tracks.isEmpty() && ! anyFolderSelected)
                for (auto* t : getClipTracks (edit))
                    tracks.add (t);

            return tracks;
        }
    }

    //==============================================================================
    void Clipboard::Clips::appendClipState (const juce::ValueTree& clipState)
    {
        clips.push_back ({ clipState.createCopy(), 0, false, 0.0, 0.0, 0.0 });
    }

    void Clipboard::Clips::copyClipsInRange (const SelectableList& selection, TimeRange range, bool withAutomation)
    {
        const bool wholeEdit = range.isEmpty();

        if (wholeEdit)
            range = { TimePosition(), TimePosition::fromUnits (wholeEditSeconds) };

        const auto overlaps = [&range] (Clip& c)
        {
            const auto time = c.getPosition().time;
            return range.getStart() < time.getEnd() && range.getEnd() > time.getStart();
        };

        juce::Array<Clip*> kept;

        for (auto* s : getClipsOfSelectionIncludingCollections (selection))
            if (auto* c = dynamic_cast<Clip*> (s))
                if (overlaps (*c))
                    kept.add (c);

        if (kept.isEmpty())
            return;

        auto& edit = kept.getFirst()->edit;
        auto& tempo = edit.getTempoSequence();
        const auto allTracks = getAllTracks (edit);

        int firstTrack = edit.engine.getEngineBehaviour().getEditLimits().maxNumTracks;
        auto copyStart = TimePosition::fromUnits (wholeEditSeconds);

        for (auto* c : kept)
        {
            firstTrack = std::min (firstTrack, std::max (0, findTrackPosition (allTracks, c->getTrack())));
            copyStart = std::min (copyStart, std::max (range.getStart(), c->getPosition().getStart()));
        }

        for (auto* c : kept)
        {
            const auto position = c->getPosition();
            const auto from = std::max (range.getStart(), position.getStart());
            const auto to = std::min (range.getEnd(), position.getEnd());
            const auto offset = position.getOffset() + (from - position.getStart());

            c->flushStateToValueTree();
            auto state = c->state.createCopy();
            state.setProperty (IDs::start, (from - copyStart).inUnits(), nullptr);
            state.setProperty (IDs::length, (to - from).inUnits(), nullptr);
            state.setProperty (IDs::offset, offset.inUnits(), nullptr);

            auto* audioClip = dynamic_cast<AudioClipBase*> (c);

            if (audioClip != nullptr)
            {
                if (wholeEdit)
                {
                    state.setProperty (IDs::fadeIn, audioClip->getFadeIn().inUnits(), nullptr);
                    state.setProperty (IDs::fadeOut, audioClip->getFadeOut().inUnits(), nullptr);
                }
                else
                {
                    // The fades are cut down to the part that was copied.
                    const TimeRange copied (from, to);
                    const TimeRange fadeIn (position.getStart(), position.getStart() + audioClip->getFadeIn());
                    const TimeRange fadeOut (position.getEnd() - audioClip->getFadeOut(), position.getEnd());
                    state.setProperty (IDs::fadeIn, overlapLength (copied, fadeIn), nullptr);
                    state.setProperty (IDs::fadeOut, overlapLength (copied, fadeOut), nullptr);
                }

                const bool proxyAllowed = (bool) c->state.getProperty (IDs::proxyAllowed, true);
                state.setProperty (IDs::proxyAllowed, proxyAllowed && ! edit.hasRole (Edit::roleNoClipEffectRenders), nullptr);
                state.setProperty (IDs::resamplingQuality, getResamplingQualityName (c->state[IDs::resamplingQuality]), nullptr);
            }

            CopiedClip entry { state, findTrackPosition (allTracks, c->getTrack()) - firstTrack, false, 0.0, 0.0, 0.0 };

            if (audioClip == nullptr || audioClip->getAutoTempo())
            {
                entry.hasBeatPositions = true;
                entry.startBeat = (tempo.toBeats (from) - tempo.toBeats (copyStart)).inUnits();
                entry.lengthInBeats = (tempo.toBeats (to) - tempo.toBeats (from)).inUnits();
                entry.offsetInBeats = offset.inUnits() * tempo.getBpmAt (from) / 60.0;
            }

            clips.push_back (std::move (entry));
        }

        if (withAutomation)
        {
            juce::Array<TrackItem*> items;

            for (auto* c : kept)
                items.add (c);

            copyAutomationInRange (getTrackTimeSections (items), range);
        }
    }

    void Clipboard::Clips::copyAutomationInRange (const juce::Array<TrackTimeSection>& sections, TimeRange range)
    {
        if (range.isEmpty() || sections.isEmpty())
            return;

        constexpr double edgeSeconds = 0.0001;
        const auto edge = TimeDuration::fromUnits (edgeSeconds);
        const auto allTracks = getAllTracks (sections.getFirst().track->edit);

        int firstTrack = sections.getFirst().track->edit.engine.getEngineBehaviour().getEditLimits().maxNumTracks;
        auto copyStart = TimePosition::fromUnits (wholeEditSeconds);

        for (auto& section : sections)
        {
            firstTrack = std::min (firstTrack, std::max (0, findTrackPosition (allTracks, section.track)));
            copyStart = std::min (copyStart, std::max (range.getStart(), section.range.getStart()));
        }

        for (auto& section : sections)
        {
            const auto from = std::max (section.range.getStart(), range.getStart());
            const auto to = std::max (from, std::min (section.range.getEnd(), range.getEnd()));
            const auto margin = TimeDuration::fromUnits (std::min ((to - from).inUnits() * 0.5, edgeSeconds));

            for (auto* plugin : section.track->pluginList.getPlugins())
            {
                for (auto* parameter : plugin->getAutomatableParameters())
                {
                    auto& curve = parameter->getCurve();

                    if (curve.getNumPoints() == 0)
                        continue;

                    juce::Array<AutomationCurve::AutomationPoint> points;

                    for (auto& p : curve.getAllPoints())
                        if (p.time >= from + margin && p.time <= to - margin)
                            points.add (p);

                    if (points.isEmpty())
                    {
                        points.add ({ from, curve.getValueAt (from), 1.0f });
                        points.add ({ to, curve.getValueAt (to), 0.0f });
                    }
                    else
                    {
                        // Points just inside the ends hold the curve's values there, so
                        // the pasted shape starts and ends where the original did.
                        if (points.getFirst().time > from + edge)
                            points.insert (0, { from + edge, curve.getValueAt (from + edge), 0.0f });

                        if (points.getLast().time < to - edge)
                            points.add ({ to - edge, curve.getValueAt (to - edge), 0.0f });
                    }

                    for (auto& p : points)
                        p.time = TimePosition() + (p.time - copyStart);

                    std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.time < b.time; });

                    const auto valueRange = parameter->valueRange.getRange();
                    automation.push_back ({ plugin->getName(), parameter->paramID,
                                            std::max (0, findTrackPosition (allTracks, section.track) - firstTrack),
                                            { valueRange.getStart(), std::max (valueRange.getStart(), valueRange.getEnd()) },
                                            points });
                }
            }
        }
    }

    //==============================================================================
    void applyCopiedClipTimes (juce::ValueTree& state, const Clipboard::Clips::CopiedClip& entry,
                               TempoSequence& tempo, TimePosition pasteTime)
    {
        TimePosition start;
        TimeDuration length, offset;

        if (entry.hasBeatPositions)
        {
            const auto b0 = tempo.toBeats (pasteTime) + BeatDuration::fromUnits (entry.startBeat);
            const auto range = tempo.toTimeRange ({ b0, b0 + BeatDuration::fromUnits (entry.lengthInBeats) });
            start = range.getStart();
            length = range.getLength();
            offset = TimeDuration::fromUnits (entry.offsetInBeats / (tempo.getBpmAt (start) / 60.0));
        }
        else
        {
            start = pasteTime + TimeDuration::fromUnits (static_cast<double> (state[IDs::start]));
            length = TimeDuration::fromUnits (static_cast<double> (state[IDs::length]));
            offset = TimeDuration::fromUnits (static_cast<double> (state[IDs::offset]));
        }

        const double storedBpm = state[IDs::bpm];

        if (storedBpm > 0.0)
            if (auto* tempoPoint = tempo.getTempoAt (start))
                length = length * (storedBpm / tempoPoint->bpm.get());

        state.setProperty (IDs::start, start.inUnits(), nullptr);
        state.setProperty (IDs::length, length.inUnits(), nullptr);
        state.setProperty (IDs::offset, offset.inUnits(), nullptr);
        state.removeProperty (IDs::bpm, nullptr);
        state.removeProperty (IDs::key, nullptr);
    }

    bool mergeAutomationPointsIntoCurve (const juce::Array<AutomationCurve::AutomationPoint>& points,
                                         juce::Range<float> copiedRange,
                                         AutomationCurve& target, TimeRange& targetRange)
    {
        AutomationCurve temporary;

        if (auto* parameter = target.getOwnerParameter())
            temporary.setParameterID (parameter->paramID);

        const auto destination = target.getValueRange();

        for (auto& p : points)
        {
            auto value = p.value;

            if (destination != copiedRange)
                value = copiedRange.getLength() > 0.0f
                          ? destination.getStart() + destination.getLength() * (value - copiedRange.getStart()) / copiedRange.getLength()
                          : destination.getStart();

            temporary.addPoint (p.time, value, p.curve);
        }

        const auto lastTime = temporary.getLastPointTime().inUnits();

        if (lastTime <= 0.0)
            return false;

        if (targetRange.isEmpty())
        {
            targetRange = { targetRange.getStart(), TimeDuration::fromUnits (lastTime) };
        }
        else
        {
            const auto factor = targetRange.getLength().inUnits() / lastTime;

            if (factor != 1.0)
                for (int i = 0; i < temporary.getNumPoints(); ++i)
                    temporary.setPointTime (i, TimePosition::fromUnits (temporary.getPointTime (i).inUnits() * factor));
        }

        target.mergeOtherCurve (temporary, targetRange, TimePosition());
        return true;
    }

    //==============================================================================
    bool Clipboard::Clips::pasteIntoEdit (const PasteOptions& options) const
    {
        if (clips.empty())
            return false;

        auto& edit = options.edit;
        Track::Ptr track = options.targetTrack;

        if (track == nullptr)
        {
            TimePosition unusedTime;
            options.insertPoint.chooseInsertPoint (track, unusedTime, false, options.selectionManager);
        }

        while (track != nullptr && track->isFolderTrack())
            track = track->getSiblingTrack (1, false);

        if (track == nullptr)
            return false;

        std::map<EditItemID, EditItemID> remappedIDs;
        juce::Array<Clip*> newClips;

        for (auto& entry : clips)
        {
            auto copy = entry.state.createCopy();
            EditItemID::remapIDs (copy, &remappedIDs, edit);
            applyCopiedClipTimes (copy, entry, edit.getTempoSequence(), options.targetTime);

            auto* owner = findTargetOwner (edit, copy, *track, entry.trackOffset);

            if (owner == nullptr)
                continue;

            if (auto* newClip = insertClipWithState (*owner, copy))
            {
                if (auto* marker = dynamic_cast<MarkerClip*> (newClip))
                    edit.getMarkerManager().resolveDuplicateIDs (*marker, false);

                newClips.add (newClip);
            }
        }

        pasteAutomation (*track, options.targetTime);

        if (newClips.isEmpty())
            return false;

        SelectableList pasted;

        for (auto* c : newClips)
            pasted.add (c);

        if (auto* sm = options.selectionManager)
        {
            if (! sm->getSelectedObjects().hasSameItems (pasted))
            {
                sm->deselectAll();

                for (auto* c : newClips)
                    sm->select (c, true);
            }
        }

        if (options.moveTransportToEnd && ! edit.getTransport().isPlaying())
            edit.getTransport().setPosition (getTimeRangeOfSelectedItems (pasted).getEnd());

        return true;
    }

    void Clipboard::Clips::pasteAutomation (Track& firstTrack, TimePosition pasteTime) const
    {
        for (auto& copied : automation)
        {
            if (copied.points.isEmpty())
                continue;

            auto* target = copied.trackOffset == 0 ? &firstTrack : firstTrack.getSiblingTrack (copied.trackOffset, false);

            if (dynamic_cast<ClipTrack*> (target) == nullptr)
                continue;

            for (auto* plugin : target->pluginList.getPlugins())
            {
                if (plugin->getName() != copied.pluginName)
                    continue;

                if (auto parameter = plugin->getAutomatableParameterByID (copied.paramID))
                {
                    TimeRange targetRange (pasteTime, pasteTime);
                    mergeAutomationPointsIntoCurve (copied.points, copied.valueRange, parameter->getCurve(), targetRange);
                    break;
                }
            }
        }
    }

    bool Clipboard::Clips::pasteIntoEdit (Edit& edit, EditInsertPoint& insertPoint, SelectionManager* selectionManager) const
    {
        Track::Ptr track;
        TimePosition time;
        insertPoint.chooseInsertPoint (track, time, false, selectionManager);

        return pasteIntoEdit (PasteOptions { edit, insertPoint, track, time, selectionManager });
    }

    double Clipboard::Clips::getCopiedLength (Edit& edit) const
    {
        auto& tempo = edit.getTempoSequence();
        double length = 0.0;

        for (auto& entry : clips)
        {
            const auto end = entry.hasBeatPositions
                               ? tempo.toTime (BeatPosition::fromUnits (entry.startBeat + entry.lengthInBeats)).inUnits()
                               : static_cast<double> (entry.state[IDs::start]) + static_cast<double> (entry.state[IDs::length]);

            length = std::max (length, end);
        }

        return length;
    }

    bool Clipboard::Clips::pasteInsertingSpace (Edit& edit, EditInsertPoint& insertPoint, SelectionManager* selectionManager) const
    {
        if (clips.empty())
            return false;

        const auto tracks = collectTracksForInsertPaste (edit, insertPoint, selectionManager);
        const auto length = getCopiedLength (edit);

        if (tracks.isEmpty() || length <= 0.0)
            return false;

        const auto time = edit.getTransport().getPosition();

        for (auto* t : tracks)
        {
            split (*t, time);
            t->insertSpaceIntoTrack (time, TimeDuration::fromUnits (length));
        }

        return pasteIntoEdit (PasteOptions { edit, insertPoint, nullptr, time, selectionManager });
    }
}
