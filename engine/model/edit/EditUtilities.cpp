#include "engine/model/edit/EditUtilities.h"

#include "engine/model/automation/MacroParameterList.h"
#include "engine/model/automation/Modifier.h"
#include "engine/model/automation/ModifierList.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/CollectionClip.h"
#include "engine/model/clips/ContainerClip.h"
#include "engine/model/clips/effects/ClipEffects.h"
#include "engine/model/clips/effects/PluginEffect.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/EditItemIDRemapping.h"
#include "engine/model/tracks/AudioTrack.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/model/tracks/TrackItem.h"
#include "engine/model/tracks/TrackOutput.h"
#include "engine/plugins/internal/VCAPlugin.h"
#include "engine/plugins/PluginList.h"
#include "engine/plugins/internal/VolumeAndPanPlugin.h"
#include "engine/playback/TransportControl.h"
#include "engine/utilities/CrashTracer.h"
#include "engine/midi/MidiList.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/utilities/Engine.h"
#include "engine/selection/SelectionManager.h"
#include "engine/model/edit/TempoSequence.h"

#include <optional>

namespace quellmark::engine
{
    //==============================================================================
    template <typename Predicate>
    static Track* findFirstTrack (const Edit& edit, Predicate&& predicate)
    {
        Track* result = nullptr;

        edit.visitAllTracksRecursive ([&] (Track& t)
                                      {
                                          if (! predicate (t))
                                              return true;

                                          result = &t;
                                          return false;
                                      });

        return result;
    }

    juce::Array<Track*> getAllTracks (const Edit& edit)
    {
        juce::Array<Track*> tracks;
        edit.visitAllTracksRecursive ([&] (Track& t) { tracks.add (&t); return true; });
        return tracks;
    }

    int getTotalNumTracks (const Edit& edit)
    {
        int count = 0;
        edit.visitAllTracksRecursive ([&] (Track&) { ++count; return true; });
        return count;
    }

    Track* findTrackForID (const Edit& edit, EditItemID id)
    {
        return findFirstTrack (edit, [id] (Track& t) { return t.itemID == id; });
    }

    Track* findTrackForState (const Edit& edit, const juce::ValueTree& v)
    {
        return findFirstTrack (edit, [&v] (Track& t) { return t.state == v; });
    }

    bool containsTrack (const Edit& edit, const Track& track)
    {
        return findFirstTrack (edit, [&track] (Track& t) { return &t == &track; }) != nullptr;
    }

    juce::Array<Track*> findTracksForIDs (const Edit& edit, const juce::Array<EditItemID>& ids)
    {
        juce::Array<Track*> tracks;

        edit.visitAllTracksRecursive ([&] (Track& t)
                                      {
                                          if (ids.contains (t.itemID))
                                              tracks.add (&t);

                                          return true;
                                      });

        return tracks;
    }

    AudioTrack* getFirstAudioTrack (const Edit& edit)
    {
        return dynamic_cast<AudioTrack*> (findFirstTrack (edit, [] (Track& t) { return dynamic_cast<AudioTrack*> (&t) != nullptr; }));
    }

    TrackOutput* findTrackOutput (Track& track)
    {
        if (auto at = dynamic_cast<AudioTrack*> (&track))
            return &at->getOutput();

        if (! track.isFolderTrack())
            return nullptr;

        // VCA and text plugins only carry settings or notes; a folder with nothing else
        // sends no audio of its own.
        const auto processesAudio = [] (Plugin* p)
        {
            return p != nullptr && dynamic_cast<VCAPlugin*> (p) == nullptr && p->getPluginType() != "text";
        };

        const auto plugins = track.pluginList.getPlugins();

        if (std::none_of (plugins.begin(), plugins.end(), processesAudio))
            return nullptr;

        for (auto sub : track.getAllSubTracks (true))
            if (auto at = dynamic_cast<AudioTrack*> (sub))
                return &at->getOutput();

        return nullptr;
    }

    juce::BigInteger tracksToBitSet (const juce::Array<Track*>& tracks)
    {
        juce::BigInteger bits;

        if (tracks.isEmpty() || tracks.getFirst() == nullptr)
            return bits;

        const auto allTracks = getAllTracks (tracks.getFirst()->edit);

        for (auto t : tracks)
            if (const auto index = allTracks.indexOf (t); index >= 0)
                bits.setBit (index);

        return bits;
    }

    juce::Array<Track*> bitSetToTracks (const Edit& edit, const juce::BigInteger& bits)
    {
        const auto allTracks = getAllTracks (edit);
        juce::Array<Track*> tracks;

        for (auto bit = bits.findNextSetBit (0); bit >= 0; bit = bits.findNextSetBit (bit + 1))
            tracks.add (allTracks[bit]); // null past the last track

        return tracks;
    }

    juce::Array<ClipTrack*> getClipTracks (const Edit& edit)
    {
        juce::Array<ClipTrack*> tracks;
        tracks.ensureStorageAllocated (56);

        edit.visitAllTracksRecursive ([&] (Track& t)
                                      {
                                          if (auto ct = dynamic_cast<ClipTrack*> (&t))
                                              tracks.add (ct);

                                          return true;
                                      });

        return tracks;
    }

    Track* getTrackContainingModifier (const Edit& edit, const Modifier* modifier)
    {
        if (modifier == nullptr)
            return nullptr;

        return findFirstTrack (edit, [modifier] (Track& t)
                               {
                                   return t.modifierList != nullptr
                                            && t.modifierList->getModifiers().contains (const_cast<Modifier*> (modifier));
                               });
    }

    juce::ReferenceCountedArray<Modifier> getAllModifiers (const Edit& edit)
    {
        juce::ReferenceCountedArray<Modifier> modifiers;

        edit.visitAllTracksRecursive ([&] (Track& t)
                                      {
                                          if (t.modifierList != nullptr)
                                              modifiers.addArray (t.modifierList->getModifiers());

                                          return true;
                                      });

        return modifiers;
    }

    juce::Array<AutomatableEditItem*> getAllAutomatableEditItems (const Edit& edit)
    {
        CRASH_TRACER
        juce::Array<AutomatableEditItem*> items;
        items.add (&edit.getGlobalMacros().getMacroParameterList());

        edit.visitAllTracksRecursive ([&] (Track& t)
                                      {
                                          items.add (&t.getMacroParameterList());
                                          items.addArray (t.getAllAutomatableEditItems());
                                          return true;
                                      });

        for (auto plugin : edit.getMasterPluginList().getPlugins())
        {
            items.add (&plugin->getMacroParameterList());
            items.add (plugin);
        }

        if (auto masterVolume = edit.getMasterVolumePlugin())
            items.add (masterVolume.get());

        return items;
    }

    juce::Array<MacroParameterList*> getAllMacroParameterLists (const Edit& edit)
    {
        CRASH_TRACER
        juce::Array<MacroParameterList*> lists;

        for (auto item : getAllAutomatableEditItems (edit))
            if (auto list = dynamic_cast<MacroParameterList*> (item))
                lists.add (list);

        return lists;
    }

    Plugin::Array getAllPlugins (const Edit& edit, bool includeMasterVolume)
    {
        CRASH_TRACER
        Plugin::Array plugins;

        edit.visitAllTracksRecursive ([&] (Track& t)
                                      {
                                          plugins.addArray (t.getAllPlugins());

                                          if (auto at = dynamic_cast<AudioTrack*> (&t))
                                          {
                                              for (auto clip : at->getClips())
                                              {
                                                  if (auto audioClip = dynamic_cast<AudioClipBase*> (clip))
                                                  {
                                                      if (auto list = audioClip->getPluginList())
                                                          plugins.addArray (list->getPlugins());

                                                      if (auto effects = audioClip->getClipEffects())
                                                          for (auto effect : effects->objects)
                                                              if (auto pluginEffect = dynamic_cast<PluginEffect*> (effect))
                                                                  if (pluginEffect->plugin != nullptr)
                                                                      plugins.add (pluginEffect->plugin.get());
                                                  }
                                              }
                                          }

                                          return true;
                                      });

        for (auto p : edit.getMasterPluginList().getPlugins())
            plugins.addIfNotAlreadyThere (p);

        if (includeMasterVolume)
            if (auto masterVolume = edit.getMasterVolumePlugin())
                plugins.add (masterVolume.get());

        return plugins;
    }

    juce::Array<ClipEffect*> collectClipEffects (const Edit& edit)
    {
        juce::Array<ClipEffect*> effects;

        edit.visitAllTracksRecursive ([&] (Track& t)
                                      {
                                          if (auto at = dynamic_cast<AudioTrack*> (&t))
                                              for (auto clip : at->getClips())
                                                  if (auto audioClip = dynamic_cast<AudioClipBase*> (clip))
                                                      if (auto clipEffects = audioClip->getClipEffects())
                                                          effects.addArray (clipEffects->objects);

                                          return true;
                                      });

        return effects;
    }

    juce::Array<MacroParameterElement*> getAllMacroParameterElements (const Edit& edit)
    {
        juce::Array<MacroParameterElement*> elements;
        elements.add (&edit.getGlobalMacros());

        edit.visitAllTracksRecursive ([&] (Track& t) { elements.add (&t); return true; });

        for (auto plugin : getAllPlugins (edit, false))
            elements.add (plugin);

        return elements;
    }

    juce::Array<AutomatableParameter::ModifierSource*> getAllModifierSources (const Edit& edit)
    {
        juce::Array<AutomatableParameter::ModifierSource*> sources;

        for (auto modifier : getAllModifiers (edit))
            sources.add (modifier);

        for (auto element : getAllMacroParameterElements (edit))
            for (auto macro : element->getMacroParameters())
                sources.add (macro);

        return sources;
    }

    //==============================================================================
    Clip* findClipForState (const Edit& edit, const juce::ValueTree& v)
    {
        Clip* result = nullptr;

        edit.visitAllTrackItems ([&] (TrackItem& item)
                                 {
                                     if (auto clip = dynamic_cast<Clip*> (&item); clip != nullptr && clip->state == v)
                                     {
                                         result = clip;
                                         return false;
                                     }

                                     return true;
                                 });

        return result;
    }

    bool containsClip (const Edit& edit, const Clip& clip)
    {
        auto item = const_cast<Clip*> (&clip);

        return findFirstTrack (edit, [item] (Track& t)
                               {
                                   if (t.indexOfTrackItem (item) >= 0)
                                       return true;

                                   for (auto container : getContainerClips (t))
                                       if (getClipsInside (*container).contains (item))
                                           return true;

                                   return false;
                               }) != nullptr;
    }

    Clip::Ptr copyClipOnSameTrack (Clip& clip)
    {
        auto copy = clip.state.createCopy();
        EditItemID::remapIDs (copy, nullptr, MultipleNewIDGenerator (clip.edit));

        auto track = clip.getClipTrack();

        if (track == nullptr)
            return {};

        const auto newID = EditItemID::fromID (copy);
        track->state.appendChild (copy, &clip.edit.getUndoManager());
        return track->findClipForID (newID);
    }

    juce::Array<ContainerClip*> getContainerClips (Track& track)
    {
        juce::Array<ContainerClip*> containers;

        for (int i = 0; i < track.getNumTrackItems(); ++i)
            if (auto container = dynamic_cast<ContainerClip*> (track.getTrackItem (i)))
                containers.add (container);

        return containers;
    }

    juce::Array<Clip*> getClipsInside (ContainerClip& container)
    {
        if (auto owner = dynamic_cast<ClipOwner*> (&container))
            return owner->getClips();

        return {};
    }

    //==============================================================================
    TimeRange getTimeRangeOfSelectedItems (const SelectableList& selection)
    {
        std::optional<TimeRange> range;

        for (auto s : selection)
        {
            if (auto item = dynamic_cast<TrackItem*> (s))
            {
                const auto time = item->getPosition().time;
                range = range.has_value() ? TimeRange (std::min (range->getStart(), time.getStart()),
                                                       std::max (range->getEnd(), time.getEnd()))
                                          : time;
            }
        }

        return range.value_or (TimeRange());
    }

    SelectableList getClipsOfSelectionIncludingCollections (const SelectableList& selection)
    {
        SelectableList clips;

        const auto addOnce = [&clips] (Clip* c)
        {
            if (c != nullptr && ! clips.contains (c))
                clips.add (c);
        };

        for (auto s : selection)
        {
            if (auto collection = dynamic_cast<CollectionClip*> (s))
            {
                for (auto c : collection->getClips())
                    addOnce (c);
            }
            else
            {
                addOnce (dynamic_cast<Clip*> (s));
            }
        }

        return clips;
    }

    SelectableList splitClipsAt (const SelectableList& selection, TimePosition time)
    {
        SelectableList rightHandParts;

        for (auto s : getClipsOfSelectionIncludingCollections (selection))
        {
            auto clip = static_cast<Clip*> (s);
            const auto range = clip->getPosition().time;

            if (range.getStart() <= time && time < range.getEnd() && clip->getClipTrack() != nullptr)
                if (auto rightHandPart = split (*clip, time))
                    rightHandParts.add (rightHandPart);
        }

        return rightHandParts;
    }

    //==============================================================================
    juce::Array<TrackTimeSection> getTrackTimeSections (const juce::Array<TrackItem*>& items)
    {
        constexpr double tolerance = 0.0001;
        juce::Array<TrackTimeSection> sections;

        for (auto item : items)
        {
            if (item == nullptr)
                continue;

            auto track = item->getTrack();
            const auto range = item->getPosition().time;
            bool merged = false;

            for (auto& section : sections)
            {
                if (section.track != track)
                    continue;

                const auto start = section.range.getStart().inUnits(), end = section.range.getEnd().inUnits();

                if (range.getEnd().inUnits() > start - tolerance && end + tolerance > range.getStart().inUnits())
                {
                    section.range = TimeRange (std::min (section.range.getStart(), range.getStart()),
                                               std::max (section.range.getEnd(), range.getEnd()));
                    merged = true;
                    break;
                }
            }

            if (! merged && track != nullptr)
                sections.add ({ track, range });
        }

        return sections;
    }
    //==============================================================================
    namespace
    {
        bool overlaps (const Clip& clip, TimeRange range)
        {
            const auto position = clip.getPosition();
            return position.getEnd() > range.getStart() && position.getStart() < range.getEnd();
        }

        // The clip keeps its length even where the limits cut the shift short.
        void moveClipBy (Clip& clip, TimeDuration delta)
        {
            const auto position = clip.getPosition();
            const auto newStart = TimePosition::fromUnits (juce::jlimit (0.0, maximumEditLength.inUnits(),
                                                                         (position.getStart() + delta).inUnits()));
            clip.setPosition ({ { newStart, position.getEnd() + (newStart - position.getStart()) }, position.getOffset() });
        }

        // Moves back by the range's length the clips that start after its middle.
        template <typename ClipArray>
        void closeGapAfter (const ClipArray& clips, TimeRange range)
        {
            const auto middle = range.getCentre();
            juce::Array<Clip*> later;

            for (auto clip : clips)
                if (clip != nullptr && clip->getPosition().getStart() > middle)
                    later.add (clip);

            moveClipsBy (false, later, -range.getLength());
        }
    }

    void deleteRegionOfClip (Clip& clip, TimeRange range)
    {
        CRASH_TRACER

        auto track = dynamic_cast<ClipTrack*> (clip.getParent());

        if (track == nullptr)
            return;

        track->setFrozen (false, Track::FreezeType::individualFreeze);
        track->setFrozen (false, Track::FreezeType::groupFreeze);

        deleteRegion (clip, range);
    }

    void deleteRegionOfSelectedClips (SelectionManager& selectionManager, TimeRange range,
                                      bool closeGap, bool moveAllSubsequentClipsOnTrack)
    {
        const auto selection = selectionManager.getSelectedObjects();
        SelectableList clips;

        for (auto s : selection)
            if (auto clip = dynamic_cast<Clip*> (s))
                if (! clips.contains (clip))
                    clips.add (clip);

        for (auto s : selection)
            if (auto collection = dynamic_cast<CollectionClip*> (s))
                for (auto clip : collection->getClips())
                    if (! clips.contains (clip))
                        clips.add (clip);

        if (clips.isEmpty())
            return;

        for (auto s : selectionManager.engine.getUIBehaviour().expandSelection (clips))
            if (auto clip = dynamic_cast<Clip*> (s))
                if (! clips.contains (clip))
                    clips.add (clip);

        // Held by count: deleting the region may remove clips from their tracks.
        Clip::Array clipsToCut;
        juce::Array<ClipTrack*> tracks;

        for (auto s : clips)
        {
            auto clip = static_cast<Clip*> (s);
            clipsToCut.add (clip);

            if (overlaps (*clip, range))
                if (auto track = clip->getClipTrack())
                    tracks.addIfNotAlreadyThere (track);
        }

        if (tracks.isEmpty())
        {
            selectionManager.engine.getUIBehaviour().showWarningMessage (TRANS ("None of the selected clips lay between the in/out marks"));
            return;
        }

        for (auto clip : clipsToCut)
            if (overlaps (*clip, range) && clip->getClipTrack() != nullptr)
                for (auto newClip : deleteRegion (*clip, range))
                    selectionManager.select (newClip, true);

        if (! closeGap)
            return;

        if (moveAllSubsequentClipsOnTrack)
        {
            Clip::Array trackClips;

            for (auto track : tracks)
                for (auto clip : track->getClips())
                    trackClips.add (clip);

            closeGapAfter (trackClips, range);
        }
        else
        {
            Clip::Array selectedClips;

            for (auto s : selectionManager.getSelectedObjects())
                if (auto clip = dynamic_cast<Clip*> (s))
                    selectedClips.add (clip);

            closeGapAfter (selectedClips, range);
        }
    }

    void deleteRegionOfTracks (Edit& edit, TimeRange range, bool onlySelectedTracks,
                               bool closeGap, SelectionManager* selectionManager)
    {
        juce::Array<Track*> tracks;

        if (onlySelectedTracks)
        {
            if (selectionManager == nullptr)
                return;

            for (auto s : selectionManager->getSelectedObjects())
            {
                if (auto track = dynamic_cast<Track*> (s))
                {
                    tracks.addIfNotAlreadyThere (track);

                    for (auto subTrack : track->getAllSubTracks (true))
                        tracks.addIfNotAlreadyThere (subTrack);
                }
            }
        }
        else
        {
            tracks = getAllTracks (edit);
        }

        if (tracks.isEmpty() || range.getLength().inUnits() <= 0.0001)
            return;

        // Weak, since objects of the selection may be deleted on the way.
        juce::Array<juce::WeakReference<Selectable>> savedSelection;

        if (selectionManager != nullptr)
        {
            for (auto s : selectionManager->getSelectedObjects())
                savedSelection.add (s);

            selectionManager->deselectAll();
        }

        for (int i = tracks.size(); --i >= 0;)
        {
            // The automation of cut tracks follows once parameters carry curves.
            if (auto track = dynamic_cast<ClipTrack*> (tracks.getUnchecked (i)))
            {
                for (auto newClip : deleteRegion (*track, range))
                    if (selectionManager != nullptr)
                        selectionManager->select (newClip, true);

                Clip::Array tooShort;

                for (auto clip : track->getClips())
                    if (clip->getPosition().getLength().inUnits() < 0.0001)
                        tooShort.add (clip);

                for (auto clip : tooShort)
                    clip->removeFromParent();

                if (closeGap)
                    closeGapAfter (track->getClips(), range);
            }
        }

        const bool cutTempo = ! onlySelectedTracks
                               || std::any_of (tracks.begin(), tracks.end(), [] (Track* t) { return t->isTempoTrack(); });

        if (cutTempo)
            edit.getTempoSequence().cutTimeRange (range);

        if (selectionManager != nullptr)
        {
            SelectableList stillAlive;

            for (auto& s : savedSelection)
                if (auto object = s.get())
                    stillAlive.add (object);

            selectionManager->selectOnly (stillAlive);
        }
    }
    void moveClipsBy (bool moveAutomation, const juce::Array<Clip*>& clips, TimeDuration delta)
    {
        // The automation of the moved ranges follows once parameters carry curves.
        juce::ignoreUnused (moveAutomation);

        if (delta == TimeDuration())
            return;

        for (auto clip : clips)
            if (clip != nullptr)
                moveClipBy (*clip, delta);
    }

    void moveSelectedClipsTo (const SelectableList& selection, Edit& edit, ClipMoveTarget target, bool moveAutomation)
    {
        const auto expanded = edit.engine.getUIBehaviour().expandSelection (selection);

        juce::Array<Clip*> clips;

        for (auto s : getClipsOfSelectionIncludingCollections (expanded))
            clips.add (static_cast<Clip*> (s));

        Edit* editToUse = nullptr;

        if (auto clip = dynamic_cast<Clip*> (expanded[0]))
            editToUse = &clip->edit;
        else if (auto collection = dynamic_cast<CollectionClip*> (expanded[0]))
            editToUse = &collection->edit;

        if (editToUse == nullptr)
            return;

        if (target == ClipMoveTarget::startToPlayCursor || target == ClipMoveTarget::endToPlayCursor)
        {
            const auto range = getTimeRangeOfSelectedItems (expanded);
            const auto cursor = editToUse->getTransport().getPosition();
            const auto delta = cursor - (target == ClipMoveTarget::startToPlayCursor ? range.getStart() : range.getEnd());
            moveClipsBy (moveAutomation, clips, delta);
            return;
        }

        for (auto track : getClipTracks (*editToUse))
        {
            juce::Array<Clip*> clipsOnTrack;

            for (auto clip : clips)
                if (clip->getClipTrack() == track)
                    clipsOnTrack.add (clip);

            if (clipsOnTrack.isEmpty())
                continue;

            std::stable_sort (clipsOnTrack.begin(), clipsOnTrack.end(),
                              [] (Clip* a, Clip* b) { return a->getPosition().getStart() < b->getPosition().getStart(); });

            const auto& trackClips = track->getClips();
            std::optional<TimeDuration> delta;

            if (target == ClipMoveTarget::closeUpToPrevious)
            {
                const auto first = clipsOnTrack.getFirst();

                if (auto previous = trackClips[trackClips.indexOf (first) - 1])
                    delta = previous->getPosition().getEnd() - first->getPosition().getStart();
            }
            else if (target == ClipMoveTarget::closeUpToNext)
            {
                const auto last = clipsOnTrack.getLast();
                const auto index = trackClips.indexOf (last);

                if (index >= 0)
                    if (auto next = trackClips[index + 1])
                        delta = next->getPosition().getStart() - last->getPosition().getEnd();
            }

            if (delta.has_value())
                moveClipsBy (moveAutomation, clipsOnTrack, *delta);
        }
    }

    juce::String mergeSelectedClips (juce::Array<MidiClip*> clips)
    {
        for (auto clip : clips)
        {
            auto track = clip != nullptr ? dynamic_cast<ClipTrack*> (clip->getParent()) : nullptr;

            if (track == nullptr || track->isFrozen (Track::FreezeType::anyFreeze))
                return TRANS ("Unable to merge clips on frozen tracks");
        }

        std::stable_sort (clips.begin(), clips.end(),
                          [] (MidiClip* a, MidiClip* b) { return a->getPosition().getStart() < b->getPosition().getStart(); });

        auto first = clips.getFirst();
        auto track = first != nullptr ? dynamic_cast<ClipTrack*> (first->getParent()) : nullptr;

        if (track == nullptr)
            return TRANS ("No clips to merge");

        auto& edit = first->edit;
        auto& tempoSequence = edit.getTempoSequence();
        const auto firstPosition = first->getPosition();
        auto newClip = insertMIDIClip (*track, first->getName(), firstPosition.time);

        if (newClip == nullptr)
            return {};

        newClip->setQuantisation (first->getQuantisation());
        newClip->setGrooveTemplate (first->getGrooveTemplate());

        const auto take = first->getTake (first->getCurrentTake());
        const auto channel = take != nullptr ? take->getMidiChannel() : MidiChannel();
        newClip->getSequence().setMidiChannel (channel);

        auto earliestStart = TimePosition::fromUnits (1e10);
        auto latestEnd = TimePosition();
        auto earliestStartBeat = BeatPosition::fromUnits (1e10);

        for (auto clip : clips)
        {
            const auto position = clip->getPosition();
            earliestStart = std::min (earliestStart, position.getStart());
            latestEnd = std::max (latestEnd, position.getEnd());
            earliestStartBeat = std::min (earliestStartBeat, tempoSequence.toBeats (position.getStart()));
        }

        MidiList merged;
        merged.setMidiChannel (channel);

        for (auto clip : clips)
        {
            const auto position = clip->getPosition();

            MidiList events;
            events.copyFrom (clip->getSequenceLooped());

            const auto& sections = tempoSequence.getTempoSections();
            const auto sectionIndex = sections.indexOfSectionAt (position.getStart());
            const auto beatsPerSecond = sectionIndex >= 0 ? sections[(size_t) sectionIndex].beatRate : 2.0;
            const auto offsetBeats = BeatPosition::fromUnits (position.getOffset().inUnits() * beatsPerSecond);

            events.trimToRange (offsetBeats, offsetBeats + clip->getLengthInBeats(), nullptr);
            events.moveAllBeatPositions (tempoSequence.toBeats (position.getStart()) - earliestStartBeat
                                           - offsetBeats.toDuration(), nullptr);
            merged.addFrom (events, nullptr);
        }

        newClip->setPosition ({ { earliestStart, latestEnd }, TimeDuration() });
        newClip->getSequence().addFrom (merged, &edit.getUndoManager());

        for (int i = clips.size(); --i >= 0;)
            clips.getUnchecked (i)->removeFromParent();

        return {};
    }
}
