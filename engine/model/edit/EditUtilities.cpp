#include "engine/model/edit/EditUtilities.h"

#include "engine/model/automation/MacroParameterList.h"
#include "engine/model/automation/Modifier.h"
#include "engine/model/automation/ModifierList.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/CollectionClip.h"
#include "engine/model/clips/ContainerClip.h"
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
#include "engine/utilities/CrashTracer.h"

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
}
