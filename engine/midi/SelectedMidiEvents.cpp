#include "engine/midi/SelectedMidiEvents.h"

#include "engine/midi/MidiList.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/edit/Edit.h"
#include "engine/model/edit/TempoSequence.h"
#include "engine/model/edit/TimecodeSnapType.h"
#include "engine/selection/SelectionManager.h"

#include <limits>
#include <optional>

namespace quellmark::engine
{
    namespace
    {
        const juce::Array<MidiNote*>& eventsOfKind (const MidiList& l, const MidiNote*)                       { return l.getNotes(); }
        const juce::Array<MidiSysexEvent*>& eventsOfKind (const MidiList& l, const MidiSysexEvent*)           { return l.getSysexEvents(); }
        const juce::Array<MidiControllerEvent*>& eventsOfKind (const MidiList& l, const MidiControllerEvent*) { return l.getControllerEvents(); }

        template <typename EventType>
        bool holdsState (const juce::Array<EventType*>& events, const juce::ValueTree& state)
        {
            for (auto* e : events)
                if (e->state == state)
                    return true;

            return false;
        }

        /** The beat of the clip's list that plays at an edit time. */
        BeatPosition listBeatAt (const MidiClip& clip, TimePosition t)
        {
            return clip.getContentBeatAtTime (t) + clip.getLoopStartBeats().toDuration();
        }

        /** A time range that starts empty and grows to cover every time it is given. */
        struct TimeSpan
        {
            TimePosition start = TimePosition::fromUnits (std::numeric_limits<double>::max());
            TimePosition end   = TimePosition::fromUnits (std::numeric_limits<double>::lowest());

            void add (TimePosition t)
            {
                start = std::min (start, t);
                end = std::max (end, t);
            }
        };
    }

    //==============================================================================
    SelectedMidiEvents::SelectedMidiEvents (juce::Array<MidiClip*> c)
        : clips (std::move (c))
    {
        JUCE_ASSERT_MESSAGE_THREAD
        watchClips();
    }

    SelectedMidiEvents::~SelectedMidiEvents()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        notifyListenersOfDeletion();

        for (auto* clip : watchedClips)
            clip->removeSelectableListener (this);
    }

    void SelectedMidiEvents::watchClips()
    {
        for (auto* clip : watchedClips)
            clip->removeSelectableListener (this);

        watchedClips = clips;

        for (auto* clip : watchedClips)
            clip->addSelectableListener (this);
    }

    void SelectedMidiEvents::selectableObjectAboutToBeDeleted (Selectable* deleted)
    {
        auto isDeleted = [deleted] (MidiClip* clip) { return static_cast<Selectable*> (clip) == deleted; };
        watchedClips.removeIf (isDeleted);

        if (clips.removeIf (isDeleted) == 0)
            return;

        const auto numSelected = selectedNotes.size() + selectedSysex.size() + selectedControllers.size();
        dropIfNotInClips<MidiNote>();
        dropIfNotInClips<MidiSysexEvent>();
        dropIfNotInClips<MidiControllerEvent>();

        if (selectedNotes.size() + selectedSysex.size() + selectedControllers.size() != numSelected)
            notify();

        if (! anySelected())
            SelectionManager::deselectFromAllManagers (this);
    }

    juce::String SelectedMidiEvents::getSelectableDescription()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        return TRANS("MIDI Events");
    }

    void SelectedMidiEvents::selectionStatusChanged (bool isNowSelected)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (! anySelected())
            SelectionManager::deselectFromAllManagers (this);

        if (! isNowSelected)
        {
            selectedNotes.clear();
            selectedSysex.clear();
            selectedControllers.clear();
            notify();
        }
    }

    Edit& SelectedMidiEvents::getEdit() const
    {
        JUCE_ASSERT_MESSAGE_THREAD
        jassert (! clips.isEmpty());
        return clips.getFirst()->edit;
    }

    void SelectedMidiEvents::notify()
    {
        changed();
        sendChangeMessage();
    }

    bool SelectedMidiEvents::anySelected() const
    {
        return ! (selectedNotes.isEmpty() && selectedSysex.isEmpty() && selectedControllers.isEmpty());
    }

    bool SelectedMidiEvents::controllersFollowNotes() const
    {
        return shouldControllersFollowNotes != nullptr && shouldControllersFollowNotes();
    }

    //==============================================================================
    template <> juce::Array<MidiNote*>& SelectedMidiEvents::selectedOfKind<MidiNote>()                          { return selectedNotes; }
    template <> juce::Array<MidiSysexEvent*>& SelectedMidiEvents::selectedOfKind<MidiSysexEvent>()              { return selectedSysex; }
    template <> juce::Array<MidiControllerEvent*>& SelectedMidiEvents::selectedOfKind<MidiControllerEvent>()    { return selectedControllers; }

    template <typename EventType>
    const juce::Array<EventType*>& SelectedMidiEvents::selectedOfKind() const
    {
        return const_cast<SelectedMidiEvents&> (*this).selectedOfKind<EventType>();
    }

    template <typename EventType>
    MidiClip* SelectedMidiEvents::findClip (const EventType* event) const
    {
        if (event != nullptr)
            for (auto* clip : clips)
                if (eventsOfKind (clip->getSequence(), event).contains (const_cast<EventType*> (event)))
                    return clip;

        return nullptr;
    }

    MidiClip* SelectedMidiEvents::clipForEvent (const MidiNote* e) const             { return findClip (e); }
    MidiClip* SelectedMidiEvents::clipForEvent (const MidiSysexEvent* e) const       { return findClip (e); }
    MidiClip* SelectedMidiEvents::clipForEvent (const MidiControllerEvent* e) const  { return findClip (e); }

    //==============================================================================
    template <typename EventType>
    void SelectedMidiEvents::addEvent (EventType* event, bool addToSelection)
    {
        auto& selected = selectedOfKind<EventType>();

        if (! addToSelection)
            selected.clear();

        if (event != nullptr)
        {
            if (findClip (event) == nullptr)
                return;

            if (! holdsState (selected, event->state))
                selected.add (event);
        }

        auto endSelectionOf = [this] (auto& others)
        {
            if (! others.isEmpty())
            {
                others.clear();
                SelectionManager::notifyManagersShowing (this);
            }
        };

        if constexpr (std::is_same_v<EventType, MidiNote>)
        {
            notify();

            if (! selectedNotes.isEmpty())
                SelectionManager::notifyManagersShowing (this);
            else
                SelectionManager::deselectFromAllManagers (this);

            endSelectionOf (selectedSysex);
            endSelectionOf (selectedControllers);
        }
        else
        {
            if (selected.isEmpty())
                SelectionManager::deselectFromAllManagers (this);

            notify();
            endSelectionOf (selectedNotes);

            if constexpr (std::is_same_v<EventType, MidiSysexEvent>)
                endSelectionOf (selectedControllers);
            else
                endSelectionOf (selectedSysex);
        }
    }

    void SelectedMidiEvents::addSelectedEvent (MidiNote* e, bool add)             { addEvent (e, add); }
    void SelectedMidiEvents::addSelectedEvent (MidiSysexEvent* e, bool add)       { addEvent (e, add); }
    void SelectedMidiEvents::addSelectedEvent (MidiControllerEvent* e, bool add)  { addEvent (e, add); }

    template <typename EventType>
    void SelectedMidiEvents::removeEvent (EventType* event)
    {
        if (event != nullptr)
        {
            selectedOfKind<EventType>().removeAllInstancesOf (event);
            notify();
        }

        if (! anySelected())
            SelectionManager::deselectFromAllManagers (this);
    }

    void SelectedMidiEvents::removeSelectedEvent (MidiNote* e)             { removeEvent (e); }
    void SelectedMidiEvents::removeSelectedEvent (MidiSysexEvent* e)       { removeEvent (e); }
    void SelectedMidiEvents::removeSelectedEvent (MidiControllerEvent* e)  { removeEvent (e); }

    template <typename EventType>
    void SelectedMidiEvents::selectEvents (SelectionManager* manager, const juce::Array<EventType*>& events,
                                           bool addToSelection, bool keepOtherKinds)
    {
        auto& selected = selectedOfKind<EventType>();

        if (! addToSelection)
            selected.clear();

        for (auto* e : events)
            if (e != nullptr && findClip (e) != nullptr && ! holdsState (selected, e->state))
                selected.add (e);

        if (manager != nullptr)
            manager->refreshPropertyPanel();

        notify();

        if (! keepOtherKinds)
        {
            if (! std::is_same_v<EventType, MidiNote>)             selectedNotes.clear();
            if (! std::is_same_v<EventType, MidiSysexEvent>)       selectedSysex.clear();
            if (! std::is_same_v<EventType, MidiControllerEvent>)  selectedControllers.clear();
        }

        if (anySelected())
        {
            jassert (manager != nullptr);

            if (manager != nullptr)
                manager->select (this, false);
        }
        else
        {
            SelectionManager::deselectFromAllManagers (this);
        }
    }

    void SelectedMidiEvents::setSelected (SelectionManager* m, const juce::Array<MidiNote*>& events, bool add)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        selectEvents (m, events, add, false);
    }

    void SelectedMidiEvents::setSelected (SelectionManager* m, const juce::Array<MidiSysexEvent*>& events, bool add, bool keepOtherKinds)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        selectEvents (m, events, add, keepOtherKinds);
    }

    void SelectedMidiEvents::setSelected (SelectionManager* m, const juce::Array<MidiControllerEvent*>& events, bool add, bool keepOtherKinds)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        selectEvents (m, events, add, keepOtherKinds);
    }

    template <typename EventType>
    bool SelectedMidiEvents::isEventSelected (const EventType* event) const
    {
        if (event == nullptr)
            return false;

        for (auto* manager : SelectionManager::getAllSelectionManagers())
            if (manager->isSelected (this))
                return holdsState (selectedOfKind<EventType>(), event->state);

        return false;
    }

    bool SelectedMidiEvents::isSelected (const MidiNote* e) const             { return isEventSelected (e); }
    bool SelectedMidiEvents::isSelected (const MidiSysexEvent* e) const       { return isEventSelected (e); }
    bool SelectedMidiEvents::isSelected (const MidiControllerEvent* e) const  { return isEventSelected (e); }

    //==============================================================================
    template <typename EventType>
    void SelectedMidiEvents::dropIfNotInClips()
    {
        auto& selected = selectedOfKind<EventType>();

        for (int i = selected.size(); --i >= 0;)
            if (findClip (selected.getUnchecked (i)) == nullptr)
                selected.remove (i);
    }

    void SelectedMidiEvents::setClips (const juce::Array<MidiClip*>& newClips)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (&newClips != &clips)
            clips = newClips;

        watchClips();

        dropIfNotInClips<MidiNote>();
        dropIfNotInClips<MidiSysexEvent>();
        dropIfNotInClips<MidiControllerEvent>();
    }

    //==============================================================================
    void SelectedMidiEvents::moveEvents (TimeDuration startDelta, TimeDuration lengthDelta, int noteDelta)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (clips.isEmpty())
            return;

        auto& edit = getEdit();
        auto* um = &edit.getUndoManager();
        auto& tempo = edit.getTempoSequence();
        tempo.flushPendingUpdates();

        const auto notes = selectedNotes;
        TimeSpan span;
        std::optional<BeatDuration> beatOffset;
        juce::Array<MidiClip*> touchedClips;

        for (auto* note : notes)
        {
            auto* clip = clipForEvent (note);

            if (clip == nullptr)
                continue;

            note->setNoteNumber (note->getNoteNumber() + noteDelta, um);

            if (controllersFollowNotes())
            {
                touchedClips.addIfNotAlreadyThere (clip);
                span.add (note->getPlaybackStartTime (*clip));
                span.add (note->getPlaybackEndTime (*clip));
            }

            const auto range = note->getLoopedEditTimeRange (*clip);
            const auto newStart = listBeatAt (*clip, range.getStart() + startDelta);
            const auto newEnd = listBeatAt (*clip, range.getEnd() + startDelta + lengthDelta);

            if (! beatOffset)
                beatOffset = newStart - note->getStartBeat();

            note->setStartAndLength (newStart, newEnd - newStart, um);
        }

        for (auto* sysex : selectedSysex)
            if (auto* clip = clipForEvent (sysex))
                sysex->setBeatPosition (listBeatAt (*clip, tempo.toTime (sysex->getQuantisedEditBeat (*clip)) + startDelta), um);

        juce::Array<MidiControllerEvent*> eventsToSpare;
        const juce::Array<MidiControllerEvent*>* spared = nullptr;

        if (notes.isEmpty() || ! controllersFollowNotes())
        {
            for (auto* event : selectedControllers)
            {
                auto* clip = clipForEvent (event);

                if (clip == nullptr)
                    continue;

                touchedClips.addIfNotAlreadyThere (clip);
                const auto t = tempo.toTime (event->getQuantisedEditBeat (*clip));
                span.add (t);

                if (! beatOffset)
                    beatOffset = listBeatAt (*clip, t + startDelta) - event->getBeatPosition();
            }

            span.start = span.start - TimeDuration::fromUnits (0.001);
            span.end = span.end + TimeDuration::fromUnits (0.001);
            eventsToSpare = selectedControllers;
            spared = &eventsToSpare;
        }

        moveControllerData (touchedClips, spared, beatOffset.value_or (BeatDuration()), span.start, span.end, false);
    }

    void SelectedMidiEvents::nudge (TimecodeSnapType snapType, int leftRight, int semitones)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (clips.isEmpty())
            return;

        auto* um = &getEdit().getUndoManager();

        if (semitones != 0)
            for (auto* note : selectedNotes)
                note->setNoteNumber (juce::jlimit (0, 127, note->getNoteNumber() + semitones), um);

        if (leftRight == 0 || selectedNotes.isEmpty())
            return;

        auto& firstClip = *clips.getFirst();
        auto& tempo = firstClip.edit.getTempoSequence();
        const auto t0 = selectedNotes.getFirst()->getPlaybackStartTime (firstClip);
        const auto from = leftRight < 0 ? t0 - TimeDuration::fromUnits (0.01) : t0 + TimeDuration::fromUnits (0.01);
        const auto target = snapType.roundTime (from, tempo, leftRight < 0 ? 0.0 : 0.9999999999,
                                                tempo.hasTripletsAt (from));
        const auto beatOffset = tempo.toBeats (target) - tempo.toBeats (t0);

        TimeSpan span;
        juce::Array<MidiClip*> touchedClips;

        for (auto* note : selectedNotes)
        {
            auto* clip = clipForEvent (note);

            if (clip == nullptr)
                continue;

            touchedClips.addIfNotAlreadyThere (clip);
            span.add (note->getPlaybackStartTime (*clip));
            span.add (note->getPlaybackEndTime (*clip));
            note->setStartAndLength (note->getStartBeat() + beatOffset, note->getLengthBeats(), um);
        }

        if (controllersFollowNotes())
            moveControllerData (touchedClips, nullptr, beatOffset, span.start, span.end, false);
    }

    void SelectedMidiEvents::moveControllerData (const juce::Array<MidiClip*>& clipsToMove,
                                                 const juce::Array<MidiControllerEvent*>* eventsToSpare,
                                                 BeatDuration beatDelta, TimePosition start, TimePosition end,
                                                 bool leaveCopies)
    {
        for (auto* clip : clipsToMove)
        {
            auto& list = clip->getSequence();
            auto* um = &clip->edit.getUndoManager();
            auto& tempo = clip->edit.getTempoSequence();

            auto timeOf = [&] (const MidiControllerEvent& e) { return tempo.toTime (e.getQuantisedEditBeat (*clip)); };

            // Copies: adding events rebuilds the list's sorted array.
            const auto events = list.getControllerEvents();
            juce::Array<MidiControllerEvent*> moved;

            for (auto* e : events)
            {
                const auto t = timeOf (*e);

                if (start <= t && t < end)
                {
                    if (leaveCopies)
                        list.addControllerEventCopy (*e, um);

                    e->setBeatPosition (e->getBeatPosition() + beatDelta, um);
                    moved.add (e);
                }
            }

            const auto destStart = tempo.toTime (tempo.toBeats (start) + beatDelta);
            const auto destEnd = tempo.toTime (tempo.toBeats (end) + beatDelta);

            juce::Array<juce::ValueTree> replaced;

            for (auto* e : juce::Array<MidiControllerEvent*> (list.getControllerEvents()))
            {
                if (moved.contains (e) || (eventsToSpare != nullptr && eventsToSpare->contains (e)))
                    continue;

                const auto t = timeOf (*e);

                if (destStart <= t && t <= destEnd)
                    replaced.add (e->state);
            }

            for (auto& state : replaced)
                list.state.removeChild (state, um);
        }
    }
}
