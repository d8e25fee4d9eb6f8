#include "engine/model/clips/Clip.h"

#include "engine/model/clips/ArrangerClip.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/ClipOwner.h"
#include "engine/model/clips/CollectionClip.h"
#include "engine/model/clips/ContainerClip.h"
#include "engine/model/clips/EditClip.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/tracks/ClipTrack.h"
#include "engine/model/tracks/FolderTrack.h"
#include "engine/model/tracks/Track.h"
#include "engine/project/ProjectItemID.h"
#include "engine/selection/SelectionManager.h"
#include "engine/utilities/identifiers/ClipIdentifiers.h"
#include "engine/utilities/identifiers/CommonIdentifiers.h"
#include "engine/utilities/identifiers/TrackIdentifiers.h"

namespace quellmark::engine
{
    namespace
    {
        constexpr double minimumSpeedRatio = 0.01;
        constexpr double maximumSpeedRatio = 20.0;

        TimePosition clampToEdit (TimePosition t)
        {
            return juce::jlimit (TimePosition(), TimePosition() + maximumEditLength, t);
        }

        bool isTrackState (const juce::ValueTree& v)
        {
            return v.hasType (IDs::TRACK) || v.hasType (IDs::FOLDERTRACK) || v.hasType (IDs::AUTOMATIONTRACK)
                || v.hasType (IDs::MARKERTRACK) || v.hasType (IDs::TEMPOTRACK) || v.hasType (IDs::CHORDTRACK)
                || v.hasType (IDs::ARRANGERTRACK) || v.hasType (IDs::MASTERTRACK);
        }
    }

    //==============================================================================
    struct Clip::LinkedClipsUpdater  : public juce::AsyncUpdater
    {
        explicit LinkedClipsUpdater (Clip& c) : clip (c) {}
        ~LinkedClipsUpdater() override      { cancelPendingUpdate(); }

        void handleAsyncUpdate() override   { clip.updateLinkedClips(); }

        Clip& clip;
    };

    //==============================================================================
    Clip::Clip (const juce::ValueTree& v, ClipOwner& owner, EditItemID id, Type t)
        : TrackItem (owner.getClipOwnerEdit(), id, t),
          state (v),
          parent (&owner),
          parentTrack (dynamic_cast<Track*> (&owner))
    {
        auto* um = &edit.getUndoManager();

        clipName.referTo (state, IDs::name, um);
        clipStart.referTo (state, IDs::start, um);
        clipLength.referTo (state, IDs::length, um);
        clipOffset.referTo (state, IDs::offset, um);
        colour.referTo (state, IDs::colour, um);
        speedRatio.referTo (state, IDs::speed, um, 1.0);
        sourceFileReference.referTo (state, IDs::source, um);
        groupID.referTo (state, IDs::groupID, um);
        linkID.referTo (state, IDs::linkID, um);
        syncType.referTo (state, IDs::sync, um, (int) syncBarsBeats);
        showingTakes.referTo (state, IDs::showingTakes, um);

        // A broken length from a damaged file would make every position sum useless.
        const auto len = clipLength.get().inUnits();

        if (! std::isfinite (len) || len < 0.0 || len >= 1.0e10)
            clipLength = TimeDuration();

        if (itemID.isValid())
            edit.clipCache.add (*this, itemID);

        linkedClipsUpdater = std::make_unique<LinkedClipsUpdater> (*this);
        state.addListener (this);
    }

    Clip::~Clip()
    {
        notifyListenersOfDeletion();
        linkedClipsUpdater.reset();
        state.removeListener (this);
        edit.clipCache.remove (*this, itemID);
    }

    //==============================================================================
    bool Clip::isClipState (const juce::ValueTree& v)
    {
        return v.hasType (IDs::AUDIOCLIP) || v.hasType (IDs::MIDICLIP) || v.hasType (IDs::MARKERCLIP)
            || v.hasType (IDs::STEPCLIP) || v.hasType (IDs::CHORDCLIP) || v.hasType (IDs::ARRANGERCLIP)
            || v.hasType (IDs::EDITCLIP) || v.hasType (IDs::CONTAINERCLIP);
    }

    Clip::Ptr Clip::createClipForState (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
    {
        auto type = v.getType();

        // Old files store a generic CLIP with its kind as a word.
        if (type == IDs::CLIP)
            type = TrackItem::clipStateTypeFor (TrackItem::typeFromName (v[IDs::type].toString()));

        if (type == IDs::AUDIOCLIP)       return new WaveAudioClip (v, id, owner);
        if (type == IDs::MIDICLIP)        return new MidiClip (v, id, owner);
        if (type == IDs::MARKERCLIP)      return new MarkerClip (v, id, owner);
        if (type == IDs::STEPCLIP)        return new StepClip (v, id, owner);
        if (type == IDs::CHORDCLIP)       return new ChordClip (v, id, owner);
        if (type == IDs::ARRANGERCLIP)    return new ArrangerClip (v, id, owner);
        if (type == IDs::CONTAINERCLIP)   return new ContainerClip (v, id, owner);
        if (type == IDs::EDITCLIP)        return createEditClipForState (v, id, owner);

        return {};
    }

    Clip::Ptr Clip::getClipForState (const juce::ValueTree& v, ClipOwner& owner)
    {
        auto& ed = owner.getClipOwnerEdit();
        const auto id = EditItemID::fromID (v);

        // A state that moved from another owner keeps its object.
        if (auto* existing = ed.clipCache.find (id))
            return existing;

        auto clip = createClipForState (v, id, owner);

        if (clip != nullptr)
            clip->initialise();

        return clip;
    }

    Clip::Ptr Clip::createEditClipForState (const juce::ValueTree& v, EditItemID id, ClipOwner& owner)
    {
        // LATER(ProjectItem): refuse (with a warning) an edit whose item has no length or
        // whose snapshot contains this clip's own edit; edit items get their stored length
        // and snapshots their file only from the project, so every reference gets its clip today.
        return new EditClip (v, id, owner, ProjectItemID::fromString (v[IDs::source].toString()));
    }

    //==============================================================================
    juce::String Clip::getName() const                  { return clipName.get(); }
    Track* Clip::getTrack() const                       { return parentTrack; }
    bool Clip::isGrouped() const                        { return groupID.get().isValid(); }
    ClipTrack* Clip::getClipTrack() const               { return dynamic_cast<ClipTrack*> (parent); }

    TrackItem* Clip::getGroupClip() const
    {
        if (! isGrouped())
            return nullptr;

        if (auto* ct = getClipTrack())
            for (int i = 0; i < ct->getNumTrackItems(); ++i)
                if (auto* collection = dynamic_cast<CollectionClip*> (ct->getTrackItem (i)))
                    if (collection->containsClip (this))
                        return collection;

        return nullptr;
    }

    ClipPosition Clip::getPosition() const
    {
        const auto start = clipStart.get();
        return { { start, start + clipLength.get() }, clipOffset.get() };
    }

    //==============================================================================
    void Clip::initialise()
    {
        isInitialised = false;

        if (! state.hasProperty (IDs::colour))
            colour = getDefaultColour();

        if (ProjectItemID::fromString (sourceFileReference.get()).isValid())
            sourceMediaChanged();

        markFoldersDirty();
        unfreezeTrack();

        isInitialised = true;
    }

    void Clip::flushStateToValueTree()
    {
        for (auto* p : getAllPlugins())
            p->flushPluginStateToValueTree();
    }

    void Clip::sourceMediaChanged()
    {
        setCurrentSourceFile (edit.resolvePath (sourceFileReference.get()));
    }

    juce::Array<TimePosition> Clip::getInterestingTimes()
    {
        const auto pos = getPosition();
        juce::Array<TimePosition> times;
        times.add (pos.getStart());

        for (auto p : getRescaledMarkPoints())
            times.add (pos.getStart() + p);

        times.add (pos.getEnd());
        return times;
    }

    juce::Array<TimeDuration> Clip::getRescaledMarkPoints() const
    {
        // Marked points come from the source's project item; sources named by a file
        // path have none.
        return {};
    }

    void Clip::setSyncType (SyncType t)             { syncType = (int) t; }
    void Clip::setShowingTakes (bool shouldShow)    { showingTakes = shouldShow; }

    void Clip::setSpeedRatio (double newSpeed)
    {
        newSpeed = juce::jlimit (minimumSpeedRatio, maximumSpeedRatio, newSpeed);

        if (newSpeed != getSpeedRatio())
            speedRatio = newSpeed;
    }

    void Clip::rescale (TimePosition pivot, double factor)
    {
        const auto pos = getPosition();
        const double s = pos.getStart().inUnits(), p = pivot.inUnits();

        if ((s - p) * factor + p < 0.0)
            factor = -p / (s - p);

        if (! (factor > 0.01 && factor != 1.0))
            return;

        if (auto* audioClip = dynamic_cast<AudioClipBase*> (this))
        {
            if (audioClip->getAutoTempo())
                return;
        }
        else if (type != Type::midi && type != Type::step)
        {
            return;
        }

        setPosition ({ { TimePosition::fromUnits ((s - p) * factor + p),
                         TimePosition::fromUnits ((pos.getEnd().inUnits() - p) * factor + p) },
                       pos.getOffset() * factor });
        setSpeedRatio (getSpeedRatio() / factor);
    }

    void Clip::copyPropertiesFrom (Clip& other)
    {
        state.setProperty (IDs::name, other.state[IDs::name], nullptr);
        state.setProperty (IDs::speed, other.state[IDs::speed], nullptr);
        state.setProperty (IDs::source, other.state[IDs::source], nullptr);
        state.setProperty (IDs::colour, other.state[IDs::colour], nullptr);
        state.setProperty (IDs::sync, other.state[IDs::sync], nullptr);
        state.setProperty (IDs::showingTakes, other.state[IDs::showingTakes], nullptr);
    }

    void Clip::setParent (ClipOwner* newParent)
    {
        if (newParent == parent)
            return;

        markFoldersDirty();
        parent = newParent;
        parentTrack = dynamic_cast<Track*> (newParent);
        markFoldersDirty();
    }

    void Clip::markFoldersDirty()
    {
        if (auto* t = getTrack())
            for (auto* folder = t->getParentFolderTrack(); folder != nullptr; folder = folder->getParentFolderTrack())
                folder->setDirtyClips();
    }

    //==============================================================================
    void Clip::changed()
    {
        TrackItem::changed();
        unfreezeTrack();

        if (! isUpdatingLinkedClips && linkID.get().isNotEmpty() && ! edit.isStillLoading())
            linkedClipsUpdater->triggerAsyncUpdate();
    }

    void Clip::unfreezeTrack()
    {
        if (auto* t = getTrack())
            t->setFrozen (false, Track::FreezeType::groupFreeze);
    }

    void Clip::updateLinkedClips()
    {
        const auto link = linkID.get();

        if (link.isEmpty())
            return;

        juce::Array<Clip*> linked;

        edit.visitAllTrackItems ([&] (TrackItem& item)
        {
            if (auto* c = dynamic_cast<Clip*> (&item))
                if (c != this && c->linkID.get() == link && typeid (*c) == typeid (*this))
                    linked.addIfNotAlreadyThere (c);

            return true;
        });

        for (auto* c : linked)
        {
            const juce::ScopedValueSetter<bool> updating (c->isUpdatingLinkedClips, true);
            c->copyPropertiesFrom (*this);
        }
    }

    //==============================================================================
    void Clip::setPosition (ClipPosition p)
    {
        const auto start = clampToEdit (p.getStart());
        const auto end = p.time.start > p.time.end ? p.time.start
                                                   : juce::jmin (p.time.end, TimePosition() + maximumEditLength);

        clipStart = start;
        clipLength = juce::jmax (TimeDuration(), end - start);
        clipOffset = juce::jmax (TimeDuration(), p.getOffset());
    }

    void Clip::setStart (TimePosition newStart, bool preserveSync, bool keepLength)
    {
        const auto pos = getPosition();
        const auto t = clampToEdit (newStart);
        const auto delta = t - pos.getStart();

        ClipPosition result;
        result.time.start = t;
        result.time.end = keepLength ? pos.getEnd() + delta : juce::jmax (t, pos.getEnd());
        result.offset = preserveSync ? juce::jmax (TimeDuration(), pos.getOffset() + delta) : pos.getOffset();
        setPosition (result);
    }

    void Clip::setEnd (TimePosition newEnd, bool preserveSync)
    {
        const auto pos = getPosition();
        const auto t = newEnd < pos.getStart() ? pos.getStart()
                                               : juce::jmin (newEnd, TimePosition() + maximumEditLength);
        const auto delta = t - pos.getEnd();

        ClipPosition result;
        result.time.start = pos.getStart();
        result.time.end = t;
        result.offset = preserveSync ? pos.getOffset() : pos.getOffset() - delta;
        setPosition (result);
    }

    void Clip::setLength (TimeDuration newLength)
    {
        setEnd (getPosition().getStart() + newLength, true);
    }

    void Clip::setOffset (TimeDuration newOffset)
    {
        auto pos = getPosition();
        pos.offset = juce::jmax (TimeDuration(), newOffset);
        setPosition (pos);
    }

    //==============================================================================
    BeatPosition Clip::getContentBeatAtTime (TimePosition t) const
    {
        auto& ts = edit.getTempoSequence();
        const auto contentStart = ts.toBeats (getPosition().getStartOfSource());
        return BeatPosition() + (ts.toBeats (t) - contentStart);
    }

    TimePosition Clip::getTimeOfContentBeat (BeatPosition b) const
    {
        auto& ts = edit.getTempoSequence();
        const auto contentStart = ts.toBeats (getPosition().getStartOfSource());
        return ts.toTime (contentStart + b.toDuration());
    }

    BeatDuration Clip::getLengthInBeats() const
    {
        auto& ts = edit.getTempoSequence();
        const auto pos = getPosition();
        return ts.toBeats (pos.getEnd()) - ts.toBeats (pos.getStart());
    }

    BeatDuration Clip::getOffsetInBeats() const
    {
        const auto pos = getPosition();
        return BeatDuration::fromUnits (pos.getOffset().inUnits() * edit.getTempoSequence().getBpmAt (pos.getStart()) / 60.0);
    }

    TimePosition Clip::getTimeOfBeatFromStart (BeatDuration d) const
    {
        auto& ts = edit.getTempoSequence();
        return ts.toTime (ts.toBeats (getPosition().getStart()) + d);
    }

    //==============================================================================
    void Clip::setName (const juce::String& newName)
    {
        if (newName != clipName.get())
            clipName = newName;
    }

    void Clip::setGroup (EditItemID newGroupID)
    {
        if (newGroupID.isValid())
            groupID = newGroupID;
        else
            state.removeProperty (IDs::groupID, &edit.getUndoManager());
    }

    void Clip::setCurrentSourceFile (const juce::File& f)
    {
        if (f.getFullPathName() != currentSourceFile.getFullPathName())
        {
            currentSourceFile = f;
            Selectable::changed();
        }
    }

    void Clip::removeFromParent()
    {
        auto parentTree = state.getParent();

        if (parentTree.isValid())
            parentTree.removeChild (state, &edit.getUndoManager());
    }

    bool Clip::moveTo (ClipOwner& newOwner)
    {
        auto* target = dynamic_cast<ClipTrack*> (&newOwner);

        if (target == nullptr || ! canBeAddedTo (newOwner))
            return false;

        if (&newOwner != parent && ! target->isFrozen (Track::FreezeType::anyFreeze))
        {
            const Ptr keepAlive (this);   // the old owner lets go of it before the new one takes it
            target->addClip (this);
        }

        return true;
    }

    //==============================================================================
    void Clip::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (tree != state)
            return;

        if (property == IDs::start || property == IDs::length || property == IDs::offset)
        {
            if (getTrack() != nullptr)
            {
                markFoldersDirty();
                changed();
            }
        }
        else if (property == IDs::source)
        {
            sourceFileReference.forceUpdateOfCachedValue();
            sourceMediaChanged();
        }
        else if (property == IDs::colour || property == IDs::speed || property == IDs::sync || property == IDs::linkID)
        {
            changed();
        }
        else if (property == IDs::name)
        {
            clipName.forceUpdateOfCachedValue();
            changed();

            juce::WeakReference<Clip> weakThis (this);

            juce::MessageManager::callAsync ([weakThis]
            {
                if (weakThis != nullptr)
                    SelectionManager::refreshAllPropertyPanels();
            });
        }
    }

    void Clip::valueTreeParentChanged (juce::ValueTree& tree)
    {
        if (tree == state)
            updateParent();
    }

    void Clip::updateParent()
    {
        const auto p = state.getParent();

        if (parent != nullptr && p == parent->getClipOwnerState())
            return;

        ClipOwner* newParent = nullptr;

        if (isTrackState (p))
        {
            const auto trackID = EditItemID::fromID (p);

            edit.visitAllTracksRecursive ([&] (Track& t)
            {
                if (t.itemID != trackID)
                    return true;

                if (auto* ct = dynamic_cast<ClipTrack*> (&t))
                    newParent = ct;

                return false;
            });
        }
        else if (p.hasType (IDs::CLIPLIST) && p.getParent().hasType (IDs::CONTAINERCLIP))
        {
            // Container clips are the clips that own clip lists.
            newParent = dynamic_cast<ClipOwner*> (edit.findClipForID (EditItemID::fromID (p.getParent())));
        }

        if (newParent != parent)
            setParent (newParent);
    }
}
